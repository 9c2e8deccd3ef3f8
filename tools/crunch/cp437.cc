#include "tools/crunch/cp437.h"

#include "platform/cp437.h"

namespace crunch {

char32_t UnicodeOf(std::uint8_t character) {
  return pc::Cp437ToUnicode(character);
}

std::optional<std::string> Cp437FromUtf8(std::string_view line, int& error_column) {
  std::string characters;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t before = at;
    const auto point = pc::DecodeUtf8(line, at);
    const auto character = point ? pc::UnicodeToCp437(*point) : std::nullopt;
    if (!character || at == before) {
      error_column = static_cast<int>(characters.size());
      return std::nullopt;
    }
    characters.push_back(static_cast<char>(*character));
  }
  return characters;
}

std::string Utf8FromCp437(std::string_view characters) {
  std::string text;
  for (const char character : characters) {
    pc::AppendUtf8(pc::Cp437ToUnicode(static_cast<std::uint8_t>(character)), text);
  }
  return text;
}

}  // namespace crunch
