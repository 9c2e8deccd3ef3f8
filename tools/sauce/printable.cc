#include "tools/sauce/printable.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace sauce {
namespace {

void AppendEscape(unsigned char byte, std::string& shown) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  shown += escape;
}

}  // namespace

std::string Printable(std::string_view bytes, std::string_view also_escaped) {
  std::string shown;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < bytes.size();) {
    wchar_t character = 0;
    std::size_t length = std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
    const bool decoded = length != static_cast<std::size_t>(-1) &&
                         length != static_cast<std::size_t>(-2) && length != 0;
    if (!decoded) {
      state = {};
      length = 1;
    }
    const bool escaped_ascii =
        length == 1 && also_escaped.find(bytes[at]) != std::string_view::npos;
    if (decoded && std::iswprint(static_cast<std::wint_t>(character)) != 0 && !escaped_ascii) {
      shown.append(bytes.substr(at, length));
    } else {
      for (std::size_t i = 0; i < length; ++i)
        AppendEscape(static_cast<unsigned char>(bytes[at + i]), shown);
    }
    at += length;
  }
  return shown;
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Printable(bytes, "\"\\") + "\"";
}

}  // namespace sauce
