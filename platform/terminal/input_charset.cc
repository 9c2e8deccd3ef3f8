#include "platform/terminal/input_charset.h"

#include <iconv.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/output_charset.h"

namespace pc {
InputCharset::InputCharset(std::string_view codeset) {
  utf8_ = NormalizedCodeset(codeset) == "UTF8";
  if (utf8_) return;
  const iconv_t converter = iconv_open("UTF-8", std::string(codeset).c_str());
  const bool converts = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    std::string& utf8 = high_[byte - 0x80];
    if (byte < 0xA0) {
      AppendUtf8(static_cast<char32_t>(byte), utf8);
      continue;
    }
    if (converts) {
      char in_byte = static_cast<char>(byte);
      char* in = &in_byte;
      std::size_t in_left = 1;
      char converted[8];
      char* out = converted;
      std::size_t out_left = sizeof converted;
      if (iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
          out != converted) {
        utf8.assign(converted, out);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    AppendUtf8(MetaBase + static_cast<char32_t>(byte - 0x80), utf8);
  }
  if (converts) iconv_close(converter);
}

std::string_view InputCharset::Converted(std::string_view bytes, std::string& scratch) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    if (!bytes.empty()) continuation_bytes_ = 0;  // ASCII ends a character under way
    return bytes;
  }
  scratch.clear();
  Convert(bytes, scratch);
  return scratch;
}

void InputCharset::Convert(std::string_view bytes, std::string& out) {
  if (utf8_) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      // A run of ASCII stays as it is and ends any character under way.
      std::size_t ascii_end = pos;
      while (ascii_end < bytes.size() && static_cast<unsigned char>(bytes[ascii_end]) < 0x80) {
        ++ascii_end;
      }
      if (ascii_end > pos) {
        out.append(bytes.substr(pos, ascii_end - pos));
        continuation_bytes_ = 0;
        pos = ascii_end;
        continue;
      }
      const char c = bytes[pos++];
      const auto byte = static_cast<unsigned char>(c);
      if (continuation_bytes_ > 0 && byte >= 0x80 && byte < 0xC0) {
        --continuation_bytes_;
        out += c;
        continue;
      }
      continuation_bytes_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
      if (byte >= 0x80 && byte < 0xA0)
        AppendUtf8(byte, out);  // a meta key's control
      else
        out += c;
    }
    return;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += high_[byte - 0x80];
    }
  }
}

}  // namespace pc
