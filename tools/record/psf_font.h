// The PC's 8x16 character set from a console font file (PSF version 1 or 2,
// plain or gzip-compressed), as the VGA's character generator held it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace record {

constexpr int GlyphRows = 16;
using Glyph = std::array<std::uint8_t, GlyphRows>;  // one byte a scan line, bit 7 leftmost

class PsfFont {
 public:
  // Reads a font of 8x16 glyphs; throws std::runtime_error saying what is wrong.
  static PsfFont Load(const std::string& path);
  // The same from the file's bytes (after decompression).
  static PsfFont FromBytes(std::string_view bytes);

  // The glyph that shows a code page 437 character: found by its Unicode
  // character in the font's table, or the glyph at that code in a font that
  // has no entry for it.
  const Glyph& GlyphOf(std::uint8_t code) const { return by_code_[code]; }

 private:
  std::vector<Glyph> glyphs_;
  std::unordered_map<char32_t, std::size_t> unicode_;
  std::array<Glyph, 256> by_code_{};
};

// Where the Debian package console-data puts the PC's own character set.
constexpr std::string_view DefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

}  // namespace record
