#include "platform/terminal/palette.h"

#include <array>

namespace pc {
namespace {

constexpr std::array<Rgb, 16> Cga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The colour of a 256-colour palette index from 16 up: the 6x6x6 cube, then
// the grey ramp.
constexpr Rgb PaletteColour(int index) {
  constexpr std::array<int, 6> Levels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(Levels[cube / 36]),
          static_cast<std::uint8_t>(Levels[cube / 6 % 6]),
          static_cast<std::uint8_t>(Levels[cube % 6])};
}

constexpr int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<int, 16> NearestTable = [] {
  std::array<int, 16> table{};
  for (int colour = 0; colour < 16; ++colour) {
    int best = 16;
    for (int index = 16; index < 256; ++index) {
      if (Distance(PaletteColour(index), Cga[colour]) <
          Distance(PaletteColour(best), Cga[colour])) {
        best = index;
      }
    }
    table[colour] = best;
  }
  return table;
}();

}  // namespace

Rgb CgaColour(int colour) {
  return Cga[colour & 15];
}

int NearestPaletteIndex(int colour) {
  return NearestTable[colour & 15];
}

}  // namespace pc
