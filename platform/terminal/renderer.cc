#include "platform/terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/terminal/margin.h"
#include "platform/terminal/palette.h"

namespace pc {
namespace {

constexpr std::size_t SynchronizeAbove = 64;  // smaller frames arrive in one piece anyway
// A plain difference this short is sent as it is: no other way can be much shorter.
constexpr std::size_t TryOtherWaysAbove = 32;
// Scrolls tried by bytes, the ones that bring the most rows into place first.
constexpr std::size_t MaxScrollsTried = 6;

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string Csi(int value, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, value);
  out += final;
  return out;
}

// A monochrome attribute as a pen: normal, bright, underlined, reverse or
// invisible, with blink. Brightness lights up the character's dots, so the
// dark characters of reverse video (78h, F8h) stay black.
Pen MonoPen(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  Pen pen = attribute & PenBlink;
  if (background == 7 && foreground == 0) return pen | PenBackground;
  if (foreground == 0) return pen;
  pen |= bright ? 15 : 7;
  if (foreground == 1) pen |= PenUnderline;
  return pen;
}

// A blank shows only its background: its foreground and blink make no difference.
ScreenCell Normalized(std::uint8_t character, Pen pen) {
  if (character == 0) character = ' ';
  if (character == ' ' && (pen & PenUnderline) == 0) pen &= PenBackground;
  return {character, pen};
}

bool IsBlank(const ScreenCell& cell) {
  return cell.character == ' ' && (cell.pen & ~PenBackground) == 0;
}

// Can the cell be written with this pen? A blank only needs the background.
bool Fits(const ScreenCell& cell, Pen pen) {
  return cell.pen == pen ||
         (IsBlank(cell) && (pen & PenBackground) == cell.pen && (pen & PenUnderline) == 0);
}

void AppendColour(std::string& out, bool background, int colour, const TerminalCaps& caps) {
  switch (caps.colour) {
    case ColourDepth::TrueColour: {
      const Rgb rgb = CgaColour(colour);
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, rgb.r);
      out += ';';
      AppendNumber(out, rgb.g);
      out += ';';
      AppendNumber(out, rgb.b);
      return;
    }
    case ColourDepth::Palette256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, NearestPaletteIndex(colour));
      return;
    case ColourDepth::Ansi16:
      AppendNumber(out, (background ? 40 : colour >= 8 ? 90 : 30) + AnsiHue(colour));
      return;
    case ColourDepth::Ansi8:
      if (!background) out += colour >= 8 ? "1;" : "22;";  // bold shows the bright colour
      AppendNumber(out, (background ? 40 : 30) + AnsiHue(colour));
      return;
  }
}

int CellIndex(int row, int column) {
  return row * ScreenColumns + column;
}

// One frame's bytes, built up while the state follows the terminal.
class FrameWriter {
 public:
  FrameWriter(TerminalState& state, const TerminalCaps& caps) : state_(state), caps_(caps) {}

  std::string& Out() { return out_; }

  // Ends the frame in the terminal's own character set.
  void EndGlyphs() { OutputCharset::End(out_, in_graphics_); }

  void Move(int row, int column) {
    out_ += CursorMove(state_, row, column);
    state_.row = row;
    state_.column = column;
  }

  void SetPen(Pen pen) {
    out_ += PenChange(state_.pen, pen, caps_);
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
      if (same_pen && bytes <= CursorMove(state_, row, column).size()) {
        while (state_.column < column) {
          const int index = CellIndex(row, state_.column);
          Put(target[index], frame.pens[index]);
        }
        return;
      }
    }
    Move(row, column);
  }

  void DrawRow(int row, const Frame& frame) {
    const CellGrid& target = frame.cells;
    for (int column = 0; column < ScreenColumns;) {
      const ScreenCell& want = target[CellIndex(row, column)];
      if (state_.cells[CellIndex(row, column)] == want) {
        ++column;
        continue;
      }
      int run = 0;
      while (column + run < ScreenColumns && target[CellIndex(row, column + run)] == want) ++run;
      // An erase of the run, and a move past it unless it ends the row, when
      // that is shorter than writing the blanks.
      const std::size_t erase_bytes =
          Csi(run, 'X').size() + (column + run < ScreenColumns ? Csi(run, 'C').size() : 0);
      if (caps_.erase_keeps_colour && IsBlank(want) &&
          erase_bytes < static_cast<std::size_t>(run)) {
        Reach(row, column, frame);
        if (!state_.pen || !Fits(want, *state_.pen)) SetPen(frame.pens[CellIndex(row, column)]);
        Erase(run);
        column += run;
        continue;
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
      std::fill(row_start(bottom + 1 - rows), row_start(bottom + 1), fill);
    } else {
      std::copy_backward(row_start(top), row_start(bottom + 1 - rows), row_start(bottom + 1));
      std::fill(row_start(top), row_start(top + rows), fill);
    }
  }

  // Clears from the start of a row to the end of the screen in the pen's background.
  void ClearFrom(int row, Pen pen) {
    Move(row, 0);
    if (!state_.pen || (*state_.pen & PenBackground) != (pen & PenBackground)) SetPen(pen);
    out_ += "\x1b[J";
    std::fill(state_.cells.begin() + CellIndex(row, 0), state_.cells.end(),
              ScreenCell{' ', static_cast<Pen>(pen & PenBackground)});
  }

 private:
  TerminalState& state_;
  const TerminalCaps& caps_;
  std::string out_;
  bool in_graphics_ = false;  // the DEC special graphics set is switched in
};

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

std::uint64_t RowHash(const CellGrid& cells, int row) {
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a over the row's cells
  for (int column = 0; column < ScreenColumns; ++column) {
    const ScreenCell& cell = cells[CellIndex(row, column)];
    hash = (hash ^ cell.character) * 1099511628211ULL;
    hash = (hash ^ cell.pen) * 1099511628211ULL;
  }
  return hash;
}

bool SameRow(const CellGrid& a, int row_a, const CellGrid& b, int row_b) {
  return std::equal(a.begin() + CellIndex(row_a, 0), a.begin() + CellIndex(row_a + 1, 0),
                    b.begin() + CellIndex(row_b, 0));
}

// The scrolls worth trying, found by comparing rows: for every distance up
// or down, each run of rows that the terminal already shows that far away,
// as a region with the rows that come in; the ones bringing most rows into
// place first.
std::vector<Plan> ScrollPlans(const CellGrid& shown, const CellGrid& target) {
  std::array<std::uint64_t, ScreenRows> shown_hash{}, target_hash{};
  for (int row = 0; row < ScreenRows; ++row) {
    shown_hash[row] = RowHash(shown, row);
    target_hash[row] = RowHash(target, row);
  }
  const auto moved_here = [&](int row, int from) {
    return from >= 0 && from < ScreenRows && shown_hash[from] == target_hash[row] &&
           SameRow(shown, from, target, row);
  };
  std::vector<std::pair<int, Plan>> found;  // rows brought into place, plan
  for (int count = -(ScreenRows - 1); count < ScreenRows; ++count) {
    if (count == 0) continue;
    for (int row = 0; row < ScreenRows;) {
      if (!moved_here(row, row + count)) {
        ++row;
        continue;
      }
      int gained = 0, last = row;
      while (last < ScreenRows && moved_here(last, last + count)) {
        gained +=
            shown_hash[last] == target_hash[last] && SameRow(shown, last, target, last) ? 0 : 1;
        ++last;
      }
      // Rows row..last-1 come from count rows away; the region holds both.
      const int top = count > 0 ? row : row + count;
      const int bottom = count > 0 ? last - 1 + count : last - 1;
      if (gained > 0) found.push_back({gained, Plan{Plan::Kind::Scroll, top, bottom, count}});
      row = last;
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Plan> plans;
  for (std::size_t i = 0; i < found.size() && i < MaxScrollsTried; ++i) {
    plans.push_back(found[i].second);
  }
  return plans;
}

std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps) {
  if (caps.cursor == CursorStyle::LinuxConsole) {
    return shape == CursorShape::HalfBlock ? "\x1b[?4c" : "\x1b[?2c";
  }
  return shape == CursorShape::HalfBlock ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
}

// The pen of the commonest blank on the screen, if there are blanks.
std::optional<Pen> CommonBlankPen(const Frame& frame) {
  std::array<int, 8> counts{};
  std::array<Pen, 8> pens{};
  for (int i = 0; i < CellCount; ++i) {
    if (!IsBlank(frame.cells[i])) continue;
    const int background = (frame.cells[i].pen & PenBackground) >> 4;
    if (counts[background]++ == 0) pens[background] = frame.pens[i];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == 0) return std::nullopt;
  return pens[most - counts.begin()];
}

}  // namespace

Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible) {
  Frame frame;
  const bool mono = display.Mode() == ModeMonochrome;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      std::uint8_t character = display.ShownChar(row, column);
      const std::uint8_t attribute = display.ShownAttr(row, column);
      Pen pen = mono ? MonoPen(attribute) : attribute;
      if ((pen & PenBlink) != 0 && caps.blink == BlinkBy::Renderer) {
        pen &= static_cast<Pen>(~PenBlink);
        frame.blinks = frame.blinks || (character != ' ' && character != 0);
        if (!blink_visible) character = ' ';
      }
      frame.cells[CellIndex(row, column)] = Normalized(character, pen);
      frame.pens[CellIndex(row, column)] = pen;
    }
  }
  frame.cursor = display.Cursor();
  return frame;
}

std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps) {
  if (from && *from == to) return {};
  std::string parts;
  const auto add = [&parts](auto&& append) {
    if (!parts.empty()) parts += ';';
    append();
  };
  const bool reset = !from;
  if (reset) parts = "0";
  const Pen old = reset ? Pen{0xFFFF} : *from;
  if (reset || (old & 0x0F) != (to & 0x0F))
    add([&] { AppendColour(parts, false, to & 0x0F, caps); });
  if (reset || (old & PenBackground) != (to & PenBackground)) {
    add([&] { AppendColour(parts, true, (to & PenBackground) >> 4, caps); });
  }
  const bool blink = (to & PenBlink) != 0, underline = (to & PenUnderline) != 0;
  if (reset ? blink : (old & PenBlink) != (to & PenBlink))
    add([&] { parts += blink ? "5" : "25"; });
  if (reset ? underline : (old & PenUnderline) != (to & PenUnderline)) {
    add([&] { parts += underline ? "4" : "24"; });
  }
  return "\x1b[" + parts + "m";
}

std::string CursorMove(const TerminalState& state, int row, int column) {
  if (state.row == row && state.column == column) return {};
  std::string best = "\x1b[";
  AppendNumber(best, row + 1);
  if (column > 0) {
    best += ';';
    AppendNumber(best, column + 1);
  }
  best += 'H';
  if (row == 0 && column == 0) best = "\x1b[H";
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  const auto forward = [](int count) {
    return count == 1 ? std::string("\x1b[C") : Csi(count, 'C');
  };
  if (state.row == row) {
    consider(column == 0 ? "\r" : "\r" + forward(column));
    if (state.column >= 0 && column > state.column) consider(forward(column - state.column));
    if (state.column > column) {
      const int back = state.column - column;
      consider(back == 1 ? std::string("\b") : Csi(back, 'D'));
    }
  } else if (state.row >= 0) {
    if (row == state.row + 1) consider(column == 0 ? "\r\n" : "\r\n" + forward(column));
    if (state.column == column) {
      const int rows = row - state.row;
      consider(rows == 1 ? std::string("\n") : rows > 0 ? Csi(rows, 'B') : Csi(-rows, 'A'));
    }
  }
  return best;
}

std::string DefaultCursorShape(const TerminalCaps& caps) {
  return caps.cursor == CursorStyle::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

namespace {

// The bytes of one plan; state becomes the result. A plan that reaches
// give_up_at bytes cannot win: it stops there, its bytes and state unfinished.
std::string RenderPlan(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                       const Plan& plan, std::size_t give_up_at = SIZE_MAX) {
  FrameWriter writer(state, caps);
  std::string& out = writer.Out();
  const HardwareCursor& cursor = frame.cursor;
  const bool cursor_shown = cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows &&
                            cursor.column >= 0 && cursor.column < ScreenColumns;

  if (plan.kind == Plan::Kind::Clear) {
    state.known = true;
    state.row = 0;
    state.column = 0;
    const std::optional<Pen> blank_pen = CommonBlankPen(frame);
    if (blank_pen && caps.erase_keeps_colour && caps.columns == ScreenColumns &&
        caps.rows == ScreenRows) {
      // The terminal is the PC's screen: clear it straight to the commonest blank.
      out += PenChange(std::nullopt, *blank_pen, caps) + "\x1b[H\x1b[2J";
      state.pen = *blank_pen;
      state.cells.fill(ScreenCell{' ', static_cast<Pen>(*blank_pen & PenBackground)});
    } else {
      out += "\x1b[0m\x1b[H\x1b[2J";
      out += PaintMargin(caps);
      state.cells.fill(UnknownCell);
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
    writer.ClearFrom(plan.top, *CommonBlankPen(frame));
  }
  for (int row = 0; row < ScreenRows; ++row) {
    if (out.size() >= give_up_at) return std::move(out);
    writer.DrawRow(row, frame);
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
  return std::move(out);
}

// The other ways worth trying beside a plain difference.
std::vector<Plan> OtherPlans(const TerminalState& state, const Frame& frame,
                             const TerminalCaps& caps) {
  std::vector<Plan> plans = ScrollPlans(state.cells, frame.cells);
  plans.push_back({Plan::Kind::Clear});
  // A clear to the end of the screen fills with the current background
  // only where erases keep the colour, and on a bigger terminal it would
  // also clear the margin.
  const std::optional<Pen> blank_pen = CommonBlankPen(frame);
  if (!caps.erase_keeps_colour || caps.columns != ScreenColumns || caps.rows != ScreenRows ||
      !blank_pen) {
    return plans;
  }
  // Worth a try only from a row on which the rest of the screen is mostly
  // that blank and something changes: the first such row, and the first
  // row that changes if it is one.
  const ScreenCell blank{' ', static_cast<Pen>(*blank_pen & PenBackground)};
  std::array<int, ScreenRows + 1> blanks_from{};  // blank cells from a row to the end
  std::array<bool, ScreenRows> row_changes{};
  for (int row = ScreenRows - 1; row >= 0; --row) {
    int blanks = 0;
    for (int column = 0; column < ScreenColumns; ++column) {
      const int index = CellIndex(row, column);
      blanks += frame.cells[index] == blank ? 1 : 0;
      row_changes[row] = row_changes[row] || !(state.cells[index] == frame.cells[index]);
    }
    blanks_from[row] = blanks_from[row + 1] + blanks;
  }
  const auto mostly_blank = [&](int row) {
    return blanks_from[row] * 4 >= (ScreenRows - row) * ScreenColumns * 3;
  };
  int first_changed = 1;
  while (first_changed < ScreenRows && !row_changes[first_changed]) ++first_changed;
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

}  // namespace

// The shortest of the ways found: the plain difference, a clear and redraw,
// a clear from a row on, or a scroll of any region by any count first.
std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps) {
  std::string out;
  if (!state.known) {
    out = RenderPlan(state, frame, caps, {Plan::Kind::Clear});
  } else {
    TerminalState best_state = state;
    out = RenderPlan(best_state, frame, caps, {});
    if (out.size() > TryOtherWaysAbove) {
      for (const Plan& plan : OtherPlans(state, frame, caps)) {
        TerminalState trial = state;
        std::string bytes = RenderPlan(trial, frame, caps, plan, out.size());
        if (bytes.size() < out.size()) {
          out = std::move(bytes);
          best_state = trial;
        }
      }
    }
    state = best_state;
  }
  if (caps.synchronized_update && out.size() > SynchronizeAbove) {
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  }
  return out;
}

}  // namespace pc
