// How the PC's 80x25 text screen shows, wherever it is drawn (the terminal,
// the page, the screenshots): the cursor's scan lines as the BIOS sets
// them, the scan line the monochrome underline lights, and the blink.
#pragma once

#include <cstdint>

namespace pc {

// Scan lines of a 16-line character cell, from 0 at the top.
constexpr int UnderlineCursorFirst = 13, UnderlineCursorLast = 14;
constexpr int HalfBlockCursorFirst = 8, HalfBlockCursorLast = 15;
constexpr int UnderlineScanLine = 15;

// The PC blinks characters about twice a second: 16 frames on, 16 off.
constexpr std::int64_t BlinkHalfPeriodNs = 266'666'667;

}  // namespace pc
