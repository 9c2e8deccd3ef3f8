// What the terminal shows, as far as the renderer knows: the cells it has
// drawn, the cursor and the pen.
#pragma once

#include <optional>

#include "platform/frame.h"
#include "platform/video.h"

namespace pc {

struct TerminalState {
  bool known = false;  // false: contents unknown (start, resize, resume): clear and repaint
  CellGrid cells;
  int row = -1;     // cursor row; -1 unknown
  int column = -1;  // cursor column; -1 unknown (also while a line wrap is pending)
  std::optional<Pen> pen;
  std::optional<bool> cursor_visible;
  std::optional<CursorShape> cursor_shape;
};

}  // namespace pc
