#include "platform/terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/terminal/margin.h"
#include "platform/terminal/palette.h"

namespace pc {
namespace {

constexpr int WindowRows = ScreenRows - 1;  // rows 1-24 scroll; row 25 stays
constexpr int MaxScrollRows = 3;
constexpr std::size_t SynchronizeAbove = 64;  // smaller frames arrive in one piece anyway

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

int RowDifference(const CellGrid& a, int row_a, const CellGrid& b, int row_b) {
  int differing = 0;
  for (int column = 0; column < ScreenColumns; ++column) {
    differing += a[CellIndex(row_a, column)] == b[CellIndex(row_b, column)] ? 0 : 1;
  }
  return differing;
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

  // Scrolls rows 1-24 up inside a scroll region; the new rows come in blank
  // in the pen's background where the terminal fills them so.
  void ScrollWindow(int count, Pen pen) {
    const Pen blank_pen = pen & PenBackground;
    out_ += "\x1b[1;";
    AppendNumber(out_, WindowRows);
    out_ += 'r';  // the region moves the cursor home
    state_.row = 0;
    state_.column = 0;
    Move(WindowRows - 1, 0);
    if (caps_.erase_keeps_colour && (!state_.pen || (*state_.pen & PenBackground) != blank_pen)) {
      SetPen(pen);
    }
    out_.append(static_cast<std::size_t>(count), '\n');
    out_ += "\x1b[r";
    state_.row = 0;
    state_.column = 0;
    CellGrid& cells = state_.cells;
    std::copy(cells.begin() + CellIndex(count, 0), cells.begin() + CellIndex(WindowRows, 0),
              cells.begin());
    const ScreenCell fill = caps_.erase_keeps_colour ? ScreenCell{' ', blank_pen} : UnknownCell;
    std::fill(cells.begin() + CellIndex(WindowRows - count, 0),
              cells.begin() + CellIndex(WindowRows, 0), fill);
  }

 private:
  TerminalState& state_;
  const TerminalCaps& caps_;
  std::string out_;
  bool in_graphics_ = false;  // the DEC special graphics set is switched in
};

// The cells that would differ after scrolling the window up by count rows,
// plus what the scroll itself costs, against the cells that differ now.
int ScrollGain(const CellGrid& shown, const CellGrid& target, int count, bool fills_blank) {
  int plain = 0, scrolled = 20;
  for (int row = 0; row < WindowRows; ++row) {
    plain += RowDifference(shown, row, target, row);
    if (row + count < WindowRows) {
      scrolled += RowDifference(shown, row + count, target, row);
    } else {
      for (int column = 0; column < ScreenColumns; ++column) {
        scrolled += fills_blank && IsBlank(target[CellIndex(row, column)]) ? 0 : 1;
      }
    }
  }
  return plain - scrolled;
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

std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps) {
  FrameWriter writer(state, caps);
  std::string& out = writer.Out();
  const HardwareCursor& cursor = frame.cursor;
  const bool cursor_shown = cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows &&
                            cursor.column >= 0 && cursor.column < ScreenColumns;

  const bool fresh = !state.known;
  if (fresh) {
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
  int best_count = 0, best_gain = 0;
  for (int count = 1; count <= MaxScrollRows && !fresh; ++count) {
    const int gain = ScrollGain(state.cells, frame.cells, count, caps.erase_keeps_colour);
    if (gain > best_gain) {
      best_gain = gain;
      best_count = count;
    }
  }
  if (best_count > 0) {
    writer.ScrollWindow(best_count, frame.pens[CellIndex(WindowRows - 1, ScreenColumns - 1)]);
  }
  for (int row = 0; row < ScreenRows; ++row) writer.DrawRow(row, frame);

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
  if (caps.synchronized_update && out.size() > SynchronizeAbove) {
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  }
  return out;
}

}  // namespace pc
