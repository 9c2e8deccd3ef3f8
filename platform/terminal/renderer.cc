// The frame renderer: the plain difference first, then each other way of
// drawing the frame whose least bytes are fewer than the best so far.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/frame_plans.h"
#include "platform/terminal/margin.h"
#include "platform/terminal/plan_bounds.h"
#include "platform/terminal/screen_cells.h"
#include "platform/terminal/sequences.h"

namespace pc {
namespace {

using namespace render;  // the renderer's pieces, private to it

constexpr std::size_t SynchronizeAbove = 64;  // smaller frames arrive in one piece anyway
// A plain difference this short is sent as it is: no other way can be much shorter.
constexpr std::size_t TryOtherWaysAbove = 32;

// One frame's bytes, appended to out while the state follows the terminal.
class FrameWriter {
 public:
  FrameWriter(TerminalState& state, const TerminalCaps& caps, std::string& out)
      : state_(state), caps_(caps), out_(out) {
    out_.reserve(256);  // most frames' bytes in one piece of memory
  }

  std::string& Out() { return out_; }

  // Ends the frame in the terminal's own character set.
  void EndGlyphs() { OutputCharset::End(out_, in_graphics_); }

  void Move(int row, int column) { Move(row, column, MoveSequence(state_, row, column)); }

  void SetPen(Pen pen) {
    AppendPenChange(out_, state_.pen, pen, caps_);
    state_.pen = pen;
  }

  // Writes one cell where the cursor is, in its pen unless the current one
  // shows it the same; the cursor moves one column on.
  void Put(const ScreenCell& cell, Pen pen) {
    if (!state_.pen || !Fits(cell, *state_.pen)) SetPen(pen);
    caps_.charset->Append(cell.character, out_, in_graphics_);
    state_.cells[CellIndex(state_.row, state_.column)] = cell;
    ++state_.column;
    if (state_.column >= ScreenColumns) state_.column = -1;  // a wrap may be pending
  }

  // Erases cells from the cursor on in the current background; the cursor stays.
  void Erase(int count) {
    out_ += Csi(count, 'X');
    const ScreenCell blank{' ', static_cast<Pen>(*state_.pen & PenBackground)};
    std::copy_n(FilledScreenOf(blank).begin(), count,
                state_.cells.begin() + CellIndex(state_.row, state_.column));
  }

  // Moves to a changed cell, writing the unchanged cells in between when
  // that is shorter than a cursor move.
  void Reach(int row, int column, const Frame& frame) {
    const CellGrid& target = frame.cells;
    if (state_.row == row && state_.column >= 0 && state_.column < column && state_.pen) {
      std::size_t bytes = 0;
      bool same_pen = true;
      for (int c = state_.column; c < column && same_pen; ++c) {
        same_pen = Fits(target[CellIndex(row, c)], *state_.pen);
        bytes += caps_.charset->Bytes(target[CellIndex(row, c)].character);
      }
      if (same_pen &&
          bytes <= MoveSequence<SequenceLength>(row, state_.column, row, column).Size()) {
        while (state_.column < column) {
          const int index = CellIndex(row, state_.column);
          Put(target[index], frame.pens[index]);
        }
        return;
      }
    }
    Move(row, column);
  }

  // Draws what differs in one row; known_different says the row is known
  // to differ somewhere.
  void DrawRow(int row, const Frame& frame, bool known_different) {
    const CellGrid& target = frame.cells;
    if (!known_different && SameRow(target, row, state_.cells, row)) return;
    int run_end = 0;  // the cells from here to run_end are all the same as run_cell
    ScreenCell run_cell = UnknownCell;
    for (int column = 0; column < ScreenColumns;) {
      column =
          FirstDifference(&target[CellIndex(row, 0)], &state_.cells[CellIndex(row, 0)], column);
      if (column == ScreenColumns) break;
      const ScreenCell& want = target[CellIndex(row, column)];
      // An erase of the run, and a move past it unless it ends the row, when
      // that is shorter than writing the blanks.
      if (caps_.erase_keeps_colour && IsBlank(want)) {
        if (column >= run_end || !(want == run_cell)) {
          run_cell = want;
          run_end = column + 1;
          while (run_end < ScreenColumns && target[CellIndex(row, run_end)] == want) ++run_end;
        }
        const int run = run_end - column;
        const std::size_t erase_bytes =
            CsiBytes(run) + (run_end < ScreenColumns ? CsiBytes(run) : 0);
        if (erase_bytes < static_cast<std::size_t>(run)) {
          Reach(row, column, frame);
          if (!state_.pen || !Fits(want, *state_.pen)) SetPen(frame.pens[CellIndex(row, column)]);
          Erase(run);
          column += run;
          continue;
        }
      }
      Reach(row, column, frame);
      Put(want, frame.pens[CellIndex(row, column)]);
      ++column;
    }
  }

  // Scrolls rows top..bottom (from 0) up by count rows, or down by -count,
  // inside a scroll region; the rows that come in are blank in the pen's
  // background where the terminal fills them so.
  void ScrollRegion(int top, int bottom, int count, Pen pen) {
    const Pen blank_pen = pen & PenBackground;
    const bool whole_terminal = top == 0 && bottom == ScreenRows - 1 && caps_.rows == ScreenRows;
    if (!whole_terminal) {
      out_ += "\x1b[";
      AppendNumber(out_, top + 1);
      out_ += ';';
      AppendNumber(out_, bottom + 1);
      out_ += 'r';  // the region moves the cursor home
      state_.row = 0;
      state_.column = 0;
    }
    Move(count > 0 ? bottom : top, 0);
    if (caps_.erase_keeps_colour && (!state_.pen || (*state_.pen & PenBackground) != blank_pen)) {
      SetPen(pen);
    }
    const int rows = count > 0 ? count : -count;
    for (int i = 0; i < rows; ++i) out_ += count > 0 ? "\n" : "\x1bM";
    if (!whole_terminal) {
      out_ += "\x1b[r";
      state_.row = 0;
      state_.column = 0;
    }
    if (caps_.columns > ScreenColumns) {
      // The rows that came in are blank right across: their margin black again.
      const int first = count > 0 ? bottom + 1 - rows : top;
      out_ += PaintMarginRows(caps_, first, first + rows - 1);
      state_.pen.reset();
      state_.row = -1;
      state_.column = -1;
    }
    CellGrid& cells = state_.cells;
    const auto row_start = [&cells](int row) { return cells.begin() + CellIndex(row, 0); };
    const ScreenCell fill = caps_.erase_keeps_colour ? ScreenCell{' ', blank_pen} : UnknownCell;
    if (count > 0) {
      std::copy(row_start(top + rows), row_start(bottom + 1), row_start(top));
      FillRows(cells, bottom + 1 - rows, bottom + 1, fill);
    } else {
      std::copy_backward(row_start(top), row_start(bottom + 1 - rows), row_start(bottom + 1));
      FillRows(cells, top, top + rows, fill);
    }
  }

  // Clears from the start of a row to the end of the screen in the pen's background.
  void ClearFrom(int row, Pen pen) {
    Move(row, 0);
    if (!state_.pen || (*state_.pen & PenBackground) != (pen & PenBackground)) SetPen(pen);
    out_ += "\x1b[J";
    FillRows(state_.cells, row, ScreenRows, ScreenCell{' ', static_cast<Pen>(pen & PenBackground)});
  }

 private:
  void Move(int row, int column, const ShortSequence& move) {
    move.AppendTo(out_);
    state_.row = row;
    state_.column = column;
  }

  TerminalState& state_;
  const TerminalCaps& caps_;
  std::string& out_;
  bool in_graphics_ = false;  // the DEC special graphics set is switched in
};

// The rows (a bit each) that the terminal already shows as the frame has them.
std::uint32_t SameRows(const TerminalState& state, const Frame& frame) {
  std::uint32_t rows = 0;
  for (int row = 0; row < ScreenRows; ++row) {
    if (SameRow(state.cells, row, frame.cells, row)) rows |= 1u << row;
  }
  return rows;
}

// What every way sends for the cursor, besides moving it: that it hides,
// or its shape and that it shows.
std::size_t CursorBytes(const TerminalState& state, const HardwareCursor& cursor,
                        const TerminalCaps& caps) {
  if (!CursorShown(cursor)) return state.cursor_visible != false ? 6 : 0;
  return (state.cursor_shape != cursor.shape ? ShapeSequence(cursor.shape, caps).size() : 0) +
         (state.cursor_visible != true ? 6 : 0);
}

// The bytes of one plan; state becomes the result. blank_pen is the pen of
// the frame's commonest blank, for the clears; same_rows the rows the state
// showed as the frame before the plan (none when the state is unknown). A plan that reaches
// give_up_at bytes cannot win: it stops there, its bytes and state unfinished.
// The bytes go to out, which starts empty.
void RenderPlan(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                const Plan& plan, std::optional<Pen> blank_pen, std::uint32_t same_rows,
                std::string& out, std::size_t give_up_at = SIZE_MAX) {
  FrameWriter writer(state, caps, out);
  const HardwareCursor& cursor = frame.cursor;
  const bool cursor_shown = CursorShown(cursor);

  if (plan.kind == Plan::Kind::Clear) {
    state.known = true;
    state.row = 0;
    state.column = 0;
    if (blank_pen && caps.erase_keeps_colour && caps.columns == ScreenColumns &&
        caps.rows == ScreenRows) {
      // The terminal is the PC's screen: clear it straight to the commonest blank.
      AppendPenChange(out, std::nullopt, *blank_pen, caps);
      out += "\x1b[H\x1b[2J";
      state.pen = *blank_pen;
      FillRows(state.cells, 0, ScreenRows,
               ScreenCell{' ', static_cast<Pen>(*blank_pen & PenBackground)});
    } else {
      out += "\x1b[0m\x1b[H\x1b[2J";
      out += PaintMargin(caps);
      FillRows(state.cells, 0, ScreenRows, UnknownCell);
      state.pen.reset();
    }
  }
  if (state.cursor_visible != cursor_shown && !cursor_shown) {
    out += "\x1b[?25l";
    state.cursor_visible = false;
  }
  if (plan.kind == Plan::Kind::Scroll) {
    const int incoming = plan.count > 0 ? plan.bottom : plan.top;
    writer.ScrollRegion(plan.top, plan.bottom, plan.count, frame.pens[CellIndex(incoming, 0)]);
  } else if (plan.kind == Plan::Kind::ClearFrom) {
    writer.ClearFrom(plan.top, *blank_pen);
  }
  // The rows the plan's start changed are no longer known to be the same.
  const auto rows_from = [](int first, int last) {
    return ((2u << last) - 1) & ~((1u << first) - 1);
  };
  std::uint32_t unsure = 0;
  if (plan.kind == Plan::Kind::Clear) {
    unsure = rows_from(0, ScreenRows - 1);
  } else if (plan.kind == Plan::Kind::ClearFrom) {
    unsure = rows_from(plan.top, ScreenRows - 1);
  } else if (plan.kind == Plan::Kind::Scroll) {
    unsure = rows_from(plan.top, plan.bottom);
  }
  for (int row = 0; row < ScreenRows; ++row) {
    if (out.size() >= give_up_at) return;
    const std::uint32_t bit = 1u << row;
    if ((unsure & bit) != 0) {
      writer.DrawRow(row, frame, false);
    } else if ((same_rows & bit) == 0) {
      writer.DrawRow(row, frame, true);
    }
  }

  if (cursor_shown) {
    writer.Move(cursor.row, cursor.column);
    if (state.cursor_shape != cursor.shape) {
      out += ShapeSequence(cursor.shape, caps);
      state.cursor_shape = cursor.shape;
    }
    if (state.cursor_visible != true) {
      out += "\x1b[?25h";
      state.cursor_visible = true;
    }
  }
  writer.EndGlyphs();
}

// The other ways worth trying beside a plain difference.
Plans OtherPlans(const RowNumbers& numbers, const TerminalCaps& caps, const FrameBlanks& blanks,
                 std::uint32_t same_rows) {
  Plans plans = ScrollPlans(numbers);
  plans.push_back({Plan::Kind::Clear});
  // A clear to the end of the screen fills with the current background
  // only where erases keep the colour, and on a bigger terminal it would
  // also clear the margin.
  if (!caps.erase_keeps_colour || caps.columns != ScreenColumns || caps.rows != ScreenRows ||
      !blanks.common_pen) {
    return plans;
  }
  // Worth a try only from a row on which the rest of the screen is mostly
  // that blank and something changes: the first such row, and the first
  // row that changes if it is one.
  const auto mostly_blank = [&](int row) {
    return blanks.common_from[row] * 4 >= (ScreenRows - row) * ScreenColumns * 3;
  };
  int first_changed = 1;
  while (first_changed < ScreenRows && (same_rows & 1u << first_changed) != 0) ++first_changed;
  for (int row = 1; row < first_changed && row < ScreenRows; ++row) {
    if (mostly_blank(row)) {
      plans.push_back({Plan::Kind::ClearFrom, row});
      break;
    }
  }
  if (first_changed < ScreenRows && mostly_blank(first_changed)) {
    plans.push_back({Plan::Kind::ClearFrom, first_changed});
  } else {
    for (int row = first_changed + 1; row < ScreenRows; ++row) {
      if (mostly_blank(row)) {
        plans.push_back({Plan::Kind::ClearFrom, row});
        break;
      }
    }
  }
  return plans;
}

// What the terminal showed before the plain difference was drawn, kept
// without a copy of the whole screen: the difference draws only the rows
// that differ, so the others are the same after it.
class StateBefore {
 public:
  StateBefore(const TerminalState& state, std::uint32_t same_rows)
      : same_rows_(same_rows),
        row_(state.row),
        column_(state.column),
        pen_(state.pen),
        cursor_visible_(state.cursor_visible),
        cursor_shape_(state.cursor_shape) {
    // All that a state holds besides its cells is kept here: a field more
    // and this no longer builds.
    [[maybe_unused]] const auto& [known, cells, row, column, pen, visible, shape] = state;
    assert(known);
    ForDrawnRows([&](std::size_t first) {
      std::copy_n(state.cells.begin() + first, ScreenColumns, kept_rows.begin() + first);
    });
  }

  // The state before, made from the one after the difference.
  void Into(TerminalState& before, const TerminalState& after) const {
    before = after;
    before.row = row_;
    before.column = column_;
    before.pen = pen_;
    before.cursor_visible = cursor_visible_;
    before.cursor_shape = cursor_shape_;
    ForDrawnRows([&](std::size_t first) {
      std::copy_n(kept_rows.begin() + first, ScreenColumns, before.cells.begin() + first);
    });
  }

 private:
  template <typename Each>
  void ForDrawnRows(Each each) const {
    for (int row = 0; row < ScreenRows; ++row) {
      if ((same_rows_ & 1u << row) == 0) each(static_cast<std::size_t>(CellIndex(row, 0)));
    }
  }

  // The rows the difference draws, where they are in a grid; kept from frame to frame.
  static thread_local CellGrid kept_rows;
  std::uint32_t same_rows_;
  int row_, column_;
  std::optional<Pen> pen_;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
};

thread_local CellGrid StateBefore::kept_rows;

}  // namespace

// The shortest of the ways found: the plain difference, a clear and redraw,
// a clear from a row on, or a scroll of any region by any count first. A
// way that cannot be shorter than the best so far is not drawn at all.
void RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                 std::string& out) {
  out.clear();
  if (!state.known) {
    RenderPlan(state, frame, caps, {Plan::Kind::Clear}, BlanksOf(frame).common_pen, 0, out);
  } else {
    const std::uint32_t same_rows = SameRows(state, frame);
    const StateBefore kept(state, same_rows);
    RenderPlan(state, frame, caps, {}, std::nullopt, same_rows, out);
    if (out.size() > TryOtherWaysAbove) {
      thread_local TerminalState before;
      kept.Into(before, state);
      const RowNumbers numbers = NumberRows(before.cells, frame.cells, same_rows);
      const FrameBlanks blanks = BlanksOf(frame, &numbers);
      RowCosts costs(before, frame, caps, blanks.common_pen, numbers);
      const std::size_t cursor_bytes = CursorBytes(before, frame.cursor, caps);
      // The ways tried are drawn in memory kept from frame to frame.
      thread_local TerminalState trial;
      thread_local std::string bytes;
      for (const Plan& plan : OtherPlans(numbers, caps, blanks, same_rows)) {
        const std::size_t least = LeastBytes(plan, caps, blanks.common_pen, costs, frame.cursor,
                                             cursor_bytes, out.size());
        if (least >= out.size()) continue;
        trial = before;
        bytes.clear();
        RenderPlan(trial, frame, caps, plan, blanks.common_pen, same_rows, bytes, out.size());
        // A bound above what a way takes would pass over shorter ways.
        assert(bytes.size() >= least);
        if (bytes.size() < out.size()) {
          out.swap(bytes);
          state = trial;
        }
      }
    }
  }
  if (caps.synchronized_update && out.size() > SynchronizeAbove) {
    out.insert(0, "\x1b[?2026h");
    out += "\x1b[?2026l";
  }
}

std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps) {
  std::string out;
  RenderFrame(state, frame, caps, out);
  return out;
}

}  // namespace pc
