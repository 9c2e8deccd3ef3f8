// The frame renderer: each way of drawing the frame is drawn, and the
// shortest is sent.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/frame_plans.h"
#include "platform/terminal/margin.h"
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
      : state_(state), caps_(caps), out_(out) {}

  std::string& Out() { return out_; }

  // Ends the frame in the terminal's own character set.
  void EndGlyphs() { OutputCharset::End(out_, in_graphics_); }

  void Move(int row, int column) {
    out_ += MoveSequence(state_.row, state_.column, row, column);
    state_.row = row;
    state_.column = column;
  }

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
    std::fill_n(state_.cells.begin() + CellIndex(state_.row, state_.column), count, blank);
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
      if (same_pen && bytes <= MoveSequence(row, state_.column, row, column).size()) {
        while (state_.column < column) {
          const int index = CellIndex(row, state_.column);
          Put(target[index], frame.pens[index]);
        }
        return;
      }
    }
    Move(row, column);
  }

  // Draws what differs in one row.
  void DrawRow(int row, const Frame& frame) {
    const CellGrid& target = frame.cells;
    if (SameRow(target, row, state_.cells, row)) return;
    int run_end = 0;  // the cells from here to run_end are all the same as run_cell
    ScreenCell run_cell = UnknownCell;
    for (int column = 0; column < ScreenColumns;) {
      while (column < ScreenColumns &&
             target[CellIndex(row, column)] == state_.cells[CellIndex(row, column)]) {
        ++column;
      }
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
  TerminalState& state_;
  const TerminalCaps& caps_;
  std::string& out_;
  bool in_graphics_ = false;  // the DEC special graphics set is switched in
};

// The bytes of one plan; state becomes the result. blank_pen is the pen of
// the frame's commonest blank, for the clears. The bytes go to out, which
// starts empty. A way that reaches give_up_at bytes is longer than one
// drawn before: it stops there, its bytes and state unfinished.
void RenderPlan(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                const Plan& plan, std::optional<Pen> blank_pen, std::string& out,
                std::size_t give_up_at = SIZE_MAX) {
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
    writer.ScrollRegion(plan.top, plan.bottom, plan.count,
                        frame.pens[CellIndex(incoming, 0)] & ~PenReverse);
  } else if (plan.kind == Plan::Kind::ClearFrom) {
    writer.ClearFrom(plan.top, *blank_pen);
  }
  for (int row = 0; row < ScreenRows && out.size() < give_up_at; ++row) writer.DrawRow(row, frame);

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

}  // namespace

// The shortest of the ways: the plain difference, a clear and redraw, a
// clear from a row on, or a scroll of a region first, each drawn in full
// on a copy of what the terminal shows.
void RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                 std::string& out) {
  out.clear();
  if (!state.known) {
    RenderPlan(state, frame, caps, {Plan::Kind::Clear}, BlanksOf(frame).common_pen, out);
  } else {
    const TerminalState before = state;
    RenderPlan(state, frame, caps, {}, std::nullopt, out);
    if (out.size() > TryOtherWaysAbove) {
      const FrameBlanks blanks = BlanksOf(frame);
      for (const Plan& plan : OtherPlans(before.cells, frame, caps, blanks)) {
        TerminalState trial = before;
        std::string bytes;
        RenderPlan(trial, frame, caps, plan, blanks.common_pen, bytes, out.size());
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

std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps) {
  std::string out;
  AppendPenChange(out, from, to, caps);
  return out;
}

std::string CursorMove(const TerminalState& state, int row, int column) {
  return MoveSequence(state.row, state.column, row, column);
}

std::string DefaultCursorShape(const TerminalCaps& caps) {
  return caps.cursor == CursorStyle::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace pc
