// Code page 437, the PC's character set, and UTF-8: the art sources are
// UTF-8 so that any editor shows the PC's glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellimage {

// The Unicode character that shows a PC character's glyph.
char32_t UnicodeOf(std::uint8_t character);

// The PC character whose glyph a Unicode character is; none for code 0 and
// for characters the code page lacks.
std::optional<std::uint8_t> Cp437Of(char32_t character);

// Splits UTF-8 text into characters; nothing if the UTF-8 is broken.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

std::string EncodeUtf8(std::u32string_view text);

}  // namespace cellimage
