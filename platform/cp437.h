// Code page 437, the PC's character set, and Unicode: what each of the 256
// character codes looks like on the screen, and which code a typed Unicode
// character is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character that shows the glyph of a code page 437 code. Codes
// 0-31 and 127 are their glyphs (smiley, hearts, arrows, house), never control
// characters; code 0 shows as a blank and 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 code of a Unicode character, if the code page has it.
// Control characters have none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// Appends the UTF-8 form of a Unicode character.
void AppendUtf8(char32_t character, std::string& out);

// Reads one UTF-8 character at pos and moves pos past it. A malformed
// sequence gives nothing and moves on by one byte; an incomplete one at the
// end gives nothing and leaves pos where it was.
std::optional<char32_t> DecodeUtf8(std::string_view bytes, std::size_t& pos);

}  // namespace pc
