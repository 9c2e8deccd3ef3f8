// The frame a terminal shows: the display's frame with what this terminal
// needs of it, and the rows of a viewport.
#include <algorithm>

#include "platform/terminal/renderer.h"

namespace pc {

namespace {

constexpr std::uint8_t FullBlock = 0xDB;

}  // namespace

Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible) {
  Frame frame = FrameOf(display, caps.blink == BlinkBy::Renderer, blink_visible);
  if (caps.charset->Exact(FullBlock)) return frame;
  // A full block is the cell all in its colour: a blank in reverse video, or
  // on a terminal that blinks the text itself, its shape where it blinks.
  for (int index = 0; index < CellCount; ++index) {
    ScreenCell& cell = frame.cells[index];
    if (cell.character != FullBlock || (cell.pen & PenBlink) != 0) continue;
    cell = {' ', static_cast<Pen>((cell.pen & 0x0F) | PenReverse)};
    frame.pens[index] = cell.pen;
  }
  return frame;
}

Frame FrameThrough(const Frame& frame, const Viewport& viewport) {
  if (viewport.top == 0 && viewport.rows == ScreenRows) return frame;
  Frame shown = frame;
  const auto row_start = [](int row) { return static_cast<std::ptrdiff_t>(row) * ScreenColumns; };
  std::copy_n(frame.cells.begin() + row_start(viewport.top), row_start(viewport.rows),
              shown.cells.begin());
  std::copy_n(frame.pens.begin() + row_start(viewport.top), row_start(viewport.rows),
              shown.pens.begin());
  std::fill(shown.cells.begin() + row_start(viewport.rows), shown.cells.end(), UnknownCell);
  shown.cursor.row -= viewport.top;
  if (shown.cursor.row < 0 || shown.cursor.row >= viewport.rows) shown.cursor.visible = false;
  return shown;
}

}  // namespace pc
