// The frame renderer: turns what the terminal last got into what the PC
// display shows now, in as few bytes as it can. A pure function of the two
// screens and the terminal's capabilities, so it can be tested byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace pc {

// How a cell looks: foreground in bits 0-3, background in bits 4-6, blink in
// bit 7 (as the colour attribute byte), underline in bit 8 (monochrome).
using Pen = std::uint16_t;
constexpr Pen PenBlink = 0x80;
constexpr Pen PenUnderline = 0x100;
constexpr Pen PenBackground = 0x70;

struct ScreenCell {
  constexpr ScreenCell() = default;
  constexpr ScreenCell(std::uint8_t code, Pen look) : character(code), pen(look) {}
  std::uint8_t character = 0;  // code page 437
  Pen pen = 0;
  bool operator==(const ScreenCell& other) const = default;
};

// A cell whose look on the terminal nobody knows; never equal to a frame's cell.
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
  bool blinks = false;  // some cell blinks, and the renderer blinks it
};

// How one cell of video memory shows: the cell the terminal must show, the
// pen it is drawn in, and whether the renderer blinks it.
struct CellLook {
  ScreenCell cell;
  Pen pen = 0;
  bool blinks = false;
};
CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool mono, const TerminalCaps& caps,
                bool blink_visible);

// The frame the display shows. Where the renderer does the blinking,
// blink_visible says whether blinking characters are in their visible phase.
Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible);

// What the terminal shows, as far as we know: cells, cursor position, pen,
// cursor visibility and shape.
struct TerminalState {
  bool known = false;  // false: contents unknown (start, resize, resume): clear and repaint
  CellGrid cells;
  int row = -1;     // cursor row; -1 unknown
  int column = -1;  // cursor column; -1 unknown (also while a line wrap is pending)
  std::optional<Pen> pen;
  std::optional<bool> cursor_visible;
  std::optional<CursorShape> cursor_shape;
};

// The bytes that make the terminal show the frame; state becomes the result.
std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps);
// The same into out (its old contents replaced), whose memory a caller
// drawing frame after frame keeps.
void RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                 std::string& out);

// The select graphic rendition sequence that goes from one pen to another
// (from nothing: resets first); empty when they are the same.
std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps);

// The shortest bytes that move the cursor from where state has it.
std::string CursorMove(const TerminalState& state, int row, int column);

// The sequence that shows the cursor in its default shape.
std::string DefaultCursorShape(const TerminalCaps& caps);

}  // namespace pc
