#include "platform/terminal/sequences.h"

#include "platform/terminal/palette.h"

namespace pc {
namespace render {

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

std::size_t CsiBytes(int value) {
  return 3 + std::to_string(value).size();
}

std::string Csi(int value, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, value);
  out += final;
  return out;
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

namespace {

// Columns forward along a row: CUF, its count left out when it is one.
std::string Forward(int count) {
  return count == 1 ? std::string("\x1b[C") : Csi(count, 'C');
}

}  // namespace

// The candidates in a fixed order, the first of the shortest kept: a
// cursor position (CUP), and from a known place a carriage return, CUF,
// BS or CUB along the row, a line feed or CR LF to the next row, CUD or
// CUU straight down or up.
std::string MoveSequence(int from_row, int from_column, int row, int column) {
  if (from_row == row && from_column == column) return {};
  std::string best = "\x1b[";
  if (row != 0 || column != 0) {
    AppendNumber(best, row + 1);
    if (column > 0) {
      best += ';';
      AppendNumber(best, column + 1);
    }
  }
  best += 'H';
  const auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  if (from_row == row) {
    consider(column == 0 ? "\r" : "\r" + Forward(column));
    if (from_column >= 0 && column > from_column) consider(Forward(column - from_column));
    if (from_column > column) {
      const int back = from_column - column;
      consider(back == 1 ? std::string("\b") : Csi(back, 'D'));
    }
  } else if (from_row >= 0) {
    if (row == from_row + 1) consider(column == 0 ? "\r\n" : "\r\n" + Forward(column));
    if (from_column == column) {
      const int rows = row - from_row;
      consider(rows == 1 ? std::string("\n") : Csi(rows > 0 ? rows : -rows, rows > 0 ? 'B' : 'A'));
    }
  }
  return best;
}

void AppendPenChange(std::string& bytes, std::optional<Pen> from, Pen to,
                     const TerminalCaps& caps) {
  if (from && *from == to) return;
  std::string out = "\x1b[";
  bool first = true;
  const auto add = [&out, &first](auto&& append) {
    if (!first) out += ';';
    first = false;
    append();
  };
  const bool reset = !from;
  if (reset) add([&out] { out += '0'; });
  const Pen old = reset ? Pen{0xFFFF} : *from;
  if (reset || (old & 0x0F) != (to & 0x0F)) add([&] { AppendColour(out, false, to & 0x0F, caps); });
  if (reset || (old & PenBackground) != (to & PenBackground)) {
    add([&] { AppendColour(out, true, (to & PenBackground) >> 4, caps); });
  }
  const bool blink = (to & PenBlink) != 0, underline = (to & PenUnderline) != 0;
  const bool reverse = (to & PenReverse) != 0;
  if (reset ? blink : (old & PenBlink) != (to & PenBlink)) add([&] { out += blink ? "5" : "25"; });
  if (reset ? underline : (old & PenUnderline) != (to & PenUnderline)) {
    add([&] { out += underline ? "4" : "24"; });
  }
  if (reset ? reverse : (old & PenReverse) != (to & PenReverse)) {
    add([&] { out += reverse ? "7" : "27"; });
  }
  out += 'm';
  bytes += out;
}

std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps) {
  if (caps.cursor == CursorStyle::LinuxConsole) {
    return shape == CursorShape::HalfBlock ? "\x1b[?4c" : "\x1b[?2c";
  }
  return shape == CursorShape::HalfBlock ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
}

}  // namespace render
}  // namespace pc
