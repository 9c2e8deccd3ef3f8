// web_font: writes the PC's 8x16 character set, as the screenshot tool reads
// it from a console font, as the constant table the page draws with.
//
//   web_font FONT OUTPUT.cc
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/record/psf_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: web_font FONT OUTPUT.cc\n";
    return 2;
  }
  try {
    const record::PsfFont font = record::PsfFont::Load(argv[1]);
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Made by web_font from " << argv[1] << "; do not edit.\n"
        << "#include \"platform/web/font_glyphs.h\"\n\n"
        << "namespace pc {\n\nconst std::array<std::uint8_t, 256 * 16> FontGlyphs = {\n";
    for (int code = 0; code < 256; ++code) {
      out << "   ";
      for (const std::uint8_t line : font.GlyphOf(static_cast<std::uint8_t>(code))) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", line);
        out << hex;
      }
      out << "\n";
    }
    out << "};\n\n}  // namespace pc\n";
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "web_font: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
