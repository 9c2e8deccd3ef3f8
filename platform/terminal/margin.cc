#include "platform/terminal/margin.h"

#include <algorithm>
#include <optional>

#include "platform/terminal/sequences.h"

namespace pc {
namespace {

// The pen reset to black on black.
std::string BlackPen(const TerminalCaps& caps) {
  std::string out;
  render::AppendPenChange(out, std::nullopt, 0x00, caps);
  return out;
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Erases the margin right of rows first_row to last_row in the pen already
// set; where erasing would not keep that pen's background, blanks are
// written instead.
std::string RightMargin(const TerminalCaps& caps, bool erase, int first_row, int last_row) {
  std::string out;
  if (caps.columns <= ScreenColumns) return out;
  const std::string blanks(static_cast<std::size_t>(caps.columns - ScreenColumns), ' ');
  for (int row = first_row; row <= last_row; ++row) {
    out += MoveTo(row, ScreenColumns);
    out += erase ? "\x1b[K" : blanks;
  }
  return out;
}

// The whole margin, right of the PC's rows and below them.
std::string Margin(const TerminalCaps& caps, bool erase) {
  std::string out = RightMargin(caps, erase, 0, std::min(caps.rows, ScreenRows) - 1);
  if (caps.rows > ScreenRows) {
    if (erase) {
      out += MoveTo(ScreenRows, 0) + "\x1b[J";
    } else {
      const std::string blanks(static_cast<std::size_t>(caps.columns), ' ');
      for (int row = ScreenRows; row < caps.rows; ++row) out += MoveTo(row, 0) + blanks;
    }
  }
  return out;
}

bool HasMargin(const TerminalCaps& caps) {
  return caps.columns > ScreenColumns || caps.rows > ScreenRows;
}

}  // namespace

std::string PaintMargin(const TerminalCaps& caps) {
  if (!HasMargin(caps)) return {};
  return BlackPen(caps) + Margin(caps, caps.erase_keeps_colour) + "\x1b[0m\x1b[H";
}

std::string PaintMarginRows(const TerminalCaps& caps, int first_row, int last_row) {
  if (caps.columns <= ScreenColumns) return {};
  return BlackPen(caps) + RightMargin(caps, caps.erase_keeps_colour, first_row, last_row) +
         "\x1b[0m";
}

std::string ClearMargin(const TerminalCaps& caps) {
  if (!HasMargin(caps)) return {};
  return "\x1b[0m" + Margin(caps, true);
}

}  // namespace pc
