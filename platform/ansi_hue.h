// The one map from the PC's colours to the colour numbers of ANSI text, for
// the terminal's renderer and for the art files the tools write.
#pragma once

#include <array>

namespace pc {

// The ANSI colour number 0-7 of each PC hue: the PC counts blue as 1, ANSI
// counts red as 1. The bright bit 8 is the same on both.
inline constexpr std::array<int, 8> PcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour number 0-7 of a PC colour's hue.
constexpr int AnsiHue(int colour) {
  return PcToAnsi[colour & 7];
}

}  // namespace pc
