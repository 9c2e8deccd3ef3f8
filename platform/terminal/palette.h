// The 16 CGA colours and their nearest forms on lesser terminals.
#pragma once

#include <cstdint>

#include "platform/ansi_hue.h"

namespace pc {

struct Rgb {
  std::uint8_t r, g, b;
};

// The exact colour of a PC colour number 0-15 (brown is AA5500).
Rgb CgaColour(int colour);

// The index in the 256-colour palette (16-255, the fixed cube and greys)
// nearest to a PC colour.
int NearestPaletteIndex(int colour);

}  // namespace pc
