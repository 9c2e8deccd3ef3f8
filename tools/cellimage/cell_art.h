// A stored screen's source, as people draw and review it, and the cells it
// stands for.
//
// The source is UTF-8 text in four parts:
//
//   # comment lines (and blank lines) anywhere before "chars"
//   image LogoArt 22          the constant's name and its number of rows (from row 1)
//   blank 07                  the attribute (two hex digits) of a blank colour cell
//   key g 21 blue on green    a colour key: one character, its attribute, a note
//   chars                     then exactly that many lines: the characters layer,
//                             each line one screen row of up to 80 PC glyphs
//                             (code page 437 as Unicode); short lines end in blanks
//   colours                   then as many lines again: the colour layer, one key
//                             character a cell in the same column as its glyph;
//                             a blank or a missing cell takes the "blank" attribute
//
// Every cell is then the character byte and the attribute byte, 160 bytes a
// row, exactly as the program copies them into video memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/art_source.h"

namespace cellimage {

struct CellArt {
  std::string name;
  int rows = 0;
  std::vector<std::uint8_t> cells;  // character, attribute; 160 bytes a row
};

// The art, or an error message naming the line at fault.
struct Parsed {
  CellArt art;
  std::string error;
};

// The art of a source's lines (see art::ReadSource), file_name naming the
// source in a message about its end.
Parsed ParseCellArt(const std::vector<art::SourceLine>& lines, const std::string& file_name);

}  // namespace cellimage
