// The ways of bringing the terminal to a frame before its rows are drawn
// by difference: a clear, a clear from a row on, and the scrolls worth
// trying, found by numbering the rows of both screens by their contents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/frame.h"
#include "platform/terminal/terminal_caps.h"

namespace pc::render {

// One way of bringing the terminal to the frame, before the rows are drawn
// by difference: nothing, a clear of the whole screen, a clear from a row
// on, or a scroll of a region.
struct Plan {
  enum class Kind : std::uint8_t { Difference, Clear, ClearFrom, Scroll };
  Kind kind = Kind::Difference;
  int top = 0;     // scroll: the region's first row; clear from: the row
  int bottom = 0;  // scroll: the region's last row
  int count = 0;   // scroll: rows up (> 0) or down (< 0)
};

// The rows of both screens numbered by their contents: equal rows, and only
// they, have the same number.
struct RowNumbers {
  std::array<int, ScreenRows> shown, target;
};
RowNumbers NumberRows(const CellGrid& shown, const CellGrid& target);

// The blanks of a frame: the pen of the commonest blank (if there are
// blanks), and from each row to the end the blanks in its background.
struct FrameBlanks {
  std::optional<Pen> common_pen;
  std::array<int, ScreenRows + 1> common_from{};
};
FrameBlanks BlanksOf(const Frame& frame);

// The ways worth trying beside the plain difference, in the order tried:
// the scrolls that bring the most rows into place, a clear, and a clear
// from a row on that leaves mostly the commonest blank.
std::vector<Plan> OtherPlans(const CellGrid& shown, const Frame& frame, const TerminalCaps& caps,
                             const FrameBlanks& blanks);

}  // namespace pc::render
