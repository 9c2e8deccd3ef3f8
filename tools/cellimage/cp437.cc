#include "tools/cellimage/cp437.h"

#include "platform/cp437.h"

namespace cellimage {

char32_t UnicodeOf(std::uint8_t character) {
  return pc::Cp437ToUnicode(character);
}

std::optional<std::uint8_t> Cp437Of(char32_t character) {
  return pc::UnicodeToCp437(character);
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t before = at;
    const auto point = pc::DecodeUtf8(text, at);
    if (!point || at == before) return std::nullopt;
    out.push_back(*point);
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) pc::AppendUtf8(c, out);
  return out;
}

}  // namespace cellimage
