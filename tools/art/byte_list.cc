#include "tools/art/byte_list.h"

#include <cstdio>

namespace art {

std::string ByteList(std::span<const std::uint8_t> bytes, std::string_view indent) {
  constexpr std::size_t BytesPerLine = 16;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", bytes[at]);
    text += at % BytesPerLine == 0 ? std::string(indent) : std::string(" ");
    text += hex;
    if (at % BytesPerLine == BytesPerLine - 1 || at + 1 == bytes.size()) text += "\n";
  }
  return text;
}

}  // namespace art
