// What each way of drawing a frame costs at least, known before it is
// drawn: the pen changes, each row's cells and the cursor's moves between
// rows. A way whose bound is no shorter than the best so far is not drawn.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/terminal/frame_plans.h"
#include "platform/terminal/output_charset.h"
#include "platform/terminal/renderer.h"

namespace pc::render {

// What the pen must be when a cell is written: exactly the cell's pen, or
// for a blank only its background.
struct PenNeed {
  Pen pen = 0;
  bool exact = true;
  std::uint8_t unused = 0;  // no padding: copied as one word
};

// The least bytes of any way from one pen to another. Each attribute that
// differs must end up set to the new pen's value, which has the same text
// whatever the sequences on the way: one sequence of just those is the
// shortest, unless a reset, which names both colours again, is shorter.
class PenChangeBytes {
 public:
  explicit PenChangeBytes(const TerminalCaps& caps) : lengths_(LengthsOf(caps.colour)) {}

  int Least(Pen from, Pen to) const {
    if (from == to) return 0;
    const int foreground = lengths_.foreground[to & 0x0F];
    const int background = lengths_.background[(to & PenBackground) >> 4];
    const bool blink = (to & PenBlink) != 0, underline = (to & PenUnderline) != 0;
    int attributes = 0, bytes = 3;  // ESC [ ... m
    const auto add = [&attributes, &bytes](bool differs, int length) {
      if (!differs) return;
      bytes += length + (attributes++ > 0 ? 1 : 0);
    };
    add(((from ^ to) & 0x0F) != 0, foreground);
    add(((from ^ to) & PenBackground) != 0, background);
    add(((from ^ to) & PenBlink) != 0, blink ? 1 : 2);
    add(((from ^ to) & PenUnderline) != 0, underline ? 1 : 2);
    const int reset =
        3 + 1 + 1 + foreground + 1 + background + (blink ? 2 : 0) + (underline ? 2 : 0);
    return std::min(bytes, reset);
  }

  // From any pen that meets one need to any that meets the next: where
  // only a background is asked for, only a change of it is sure.
  int Least(const PenNeed& from, const PenNeed& to) const {
    if (from.exact && to.exact) return Least(from.pen, to.pen);
    if (((from.pen ^ to.pen) & PenBackground) == 0) return 0;
    return 3 + lengths_.background[(to.pen & PenBackground) >> 4];
  }

 private:
  struct Lengths {
    std::array<std::uint8_t, 16> foreground;
    std::array<std::uint8_t, 8> background;
  };

  static const Lengths& LengthsOf(ColourDepth depth);

  const Lengths& lengths_;
};

// What writing the cells of one row that must change costs at least, left
// to right: the bytes of each glyph, and for a run of the same blank, which
// one erase may make, the least of a byte each and an erase (ESC [ n X);
// the changes of pen between them; and the bytes that take the cursor over
// each gap before the next.
struct RowDraw {
  int bytes = 0;
  bool empty = true;
  int first_column = 0;
  int last_column = -1;
  int cursor_column = -2;  // where the last cell leaves the cursor; -2 not known (an erase)
  PenNeed first, last;     // the needs of the first and the last cell written

  // The next cells to write, from column to last_written: one cell, or a
  // run of a blank that an erase may make (not written: the cursor is then
  // not known), with the bytes they take themselves.
  void Add(int column, int last_written, PenNeed need, int own_bytes, bool written,
           const PenChangeBytes& pens);
};

// The blanks of a frame by background, counted row by row.
struct FrameBlanks {
  std::optional<Pen> common_pen;  // the pen of the commonest blank, if there are blanks
  // From a row to the end: the blanks of the commonest background.
  std::array<int, ScreenRows + 1> common_from{};
};

// The blanks of a frame. numbers, where known, says which rows are alike:
// a row like one above has its blanks, whose pens are known by then.
FrameBlanks BlanksOf(const Frame& frame, const RowNumbers* numbers = nullptr);

// What the rows of a frame cost at least to write after the start of each
// way tried: as the terminal shows them now, after a clear, or brought in
// by a scroll. Each row's is found when first asked for.
class RowCosts {
 public:
  RowCosts(const TerminalState& before, const Frame& frame, const TerminalCaps& caps,
           std::optional<Pen> common_pen, const RowNumbers& numbers);

  const PenChangeBytes& Pens() const { return pens_; }
  const RowDraw& AsTheyAre(int row);
  const RowDraw& Cleared(int row);
  // A row that a scroll moves here from another.
  RowDraw Moved(int row, int from) const;
  // A row a scroll brings in, blank in the background of the pen of the
  // incoming row's first cell where erases keep the colour, else unknown.
  RowDraw ScrolledIn(int row, int incoming) const;

 private:
  const RowNumbers& numbers_;  // equal rows of the screen before and the frame
  const TerminalState& before_;
  const Frame& frame_;
  bool erases_;
  const OutputCharset& charset_;
  PenChangeBytes pens_;
  const ScreenCell* cleared_to_ = nullptr;
  std::array<int, ScreenRows> first_like_;  // the first row of the frame with the same cells
  // A row's costs, made when first asked for (a bit a row says which).
  union Slot {
    Slot() {}
    RowDraw draw;
  };
  std::array<Slot, ScreenRows> as_they_are_;
  std::array<Slot, ScreenRows> cleared_;
  std::uint32_t as_they_are_made_ = 0, cleared_made_ = 0;
};

// Fewer bytes than this a plan cannot take: what its start must send, what
// every way sends for the cursor (common), and what the cells it must then
// write cost at least, with the moves from row to row. Counting stops once
// it reaches enough.
std::size_t LeastBytes(const Plan& plan, const TerminalCaps& caps, std::optional<Pen> common_pen,
                       RowCosts& costs, const HardwareCursor& cursor, std::size_t common,
                       std::size_t enough);

}  // namespace pc::render
