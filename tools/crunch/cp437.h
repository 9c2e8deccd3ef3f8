// Code page 437, the PC's character set, and UTF-8 text: the art sources
// are UTF-8 so that any editor shows the PC's glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crunch {

// The Unicode code point of each PC character as the screen shows it
// (the control codes as their glyphs, 0 as a blank).
char32_t UnicodeOf(std::uint8_t character);

// One line of UTF-8 text as PC characters; nothing if a character has no
// PC glyph or the UTF-8 is broken. error_column gets the failing column.
std::optional<std::string> Cp437FromUtf8(std::string_view line, int& error_column);

// PC characters as UTF-8 text.
std::string Utf8FromCp437(std::string_view characters);

}  // namespace crunch
