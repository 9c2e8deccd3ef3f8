// What a stored screen becomes: the program's constant data, and the art
// scene's own formats for viewing it (.bin and .ans, each with SAUCE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cellimage/cell_art.h"

namespace cellimage {

// C++ source defining the constant std::array of the cells in namespace appgen.
std::string CppSource(const CellArt& art, const std::string& source_name);

// The cells as they are (binary text, 80 columns), then SAUCE.
std::vector<std::uint8_t> BinFile(const CellArt& art);

// The cells as ANSI text: SGR colours and code page 437 bytes, then SAUCE.
std::vector<std::uint8_t> AnsFile(const CellArt& art);

// The ANSI colour (0-7) of a PC colour (0-7): red and blue change places.
constexpr int AnsiColour(int pc_colour) {
  return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2);
}

}  // namespace cellimage
