// How the PC's screen looks cell by cell, for whatever draws it (the
// terminal's renderer, the screenshots): each cell's character and pen,
// and the frame made of the display's cells.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video.h"

namespace pc {

// How a cell looks: foreground in bits 0-3, background in bits 4-6, blink in
// bit 7 (as the colour attribute byte), underline in bit 8 (monochrome).
using Pen = std::uint16_t;
constexpr Pen PenBlink = 0x80;
constexpr Pen PenUnderline = 0x100;
constexpr Pen PenBackground = 0x70;
// Drawn in reverse video (bit 9): where a terminal's character set lacks the
// full block, a blank in reverse shows its colour across the whole cell.
constexpr Pen PenReverse = 0x200;

struct ScreenCell {
  constexpr ScreenCell() = default;
  constexpr ScreenCell(std::uint8_t code, Pen look) : character(code), pen(look) {}
  std::uint8_t character = 0;  // code page 437
  std::uint8_t unused = 0;     // no padding: rows of cells compare as bytes
  Pen pen = 0;
  bool operator==(const ScreenCell& other) const = default;
};

// A cell whose look on a screen nobody knows; never equal to a frame's cell.
constexpr ScreenCell UnknownCell{0, 0xFFFF};

constexpr int CellCount = ScreenColumns * ScreenRows;
using CellGrid = std::array<ScreenCell, CellCount>;

// The screen as it should look: the shown cells and the hardware cursor.
struct Frame {
  CellGrid cells;
  // The pen each cell was drawn with, blanks included: a blank is written in
  // it, so that the text after it needs no change of colour.
  std::array<Pen, CellCount> pens;
  HardwareCursor cursor;
  bool blinks = false;  // some cell blinks, and whoever draws the frame blinks it
};

// How one cell of video memory shows: the cell to show, the pen it is drawn
// in, and whether it blinks by being drawn blank and back. drawn_blink says
// that whoever draws the screen does the blinking (the blink bit then
// leaves the pen), blink_visible that blinking characters are in their
// visible phase.
struct CellLook {
  ScreenCell cell;
  Pen pen = 0;
  bool blinks = false;
};
CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool mono, bool drawn_blink,
                bool blink_visible);

// The frame the display shows.
Frame FrameOf(const Display& display, bool drawn_blink, bool blink_visible);

}  // namespace pc
