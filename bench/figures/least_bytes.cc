#include "bench/figures/least_bytes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/renderer.h"

namespace bench {
namespace {

bool IsBlank(const pc::ScreenCell& cell) {
  return cell.character == ' ' && (cell.pen & ~pc::PenBackground) == 0;
}

std::size_t GlyphBytes(std::uint8_t character) {
  std::string glyph;
  pc::AppendUtf8(pc::Cp437ToUnicode(character), glyph);
  return glyph.size();
}

// The colour change to a cell's pen, if the current one does not show it.
std::size_t PenBytes(std::optional<pc::Pen>& pen, const pc::ScreenCell& cell,
                     const pc::TerminalCaps& caps) {
  const bool shows =
      pen && (IsBlank(cell) ? (*pen & pc::PenBackground) == cell.pen : *pen == cell.pen);
  if (shows) return 0;
  const std::size_t bytes = pc::PenChange(pen, cell.pen, caps).size();
  pen = cell.pen;
  return bytes;
}

// Changing only the cells that differ: a cursor move (3 bytes at least)
// before each run of them unless the gap is cheaper to write over, each
// one's glyph, and the colour changes on the way.
std::size_t LeastBytesByDifference(const pc::Frame& before, const pc::Frame& after,
                                   const pc::TerminalCaps& caps) {
  std::size_t bytes = 0;
  std::optional<pc::Pen> pen;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    int gap = -1;  // unchanged cells since the last changed one in this row; -1: none yet
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const int index = row * pc::ScreenColumns + column;
      const pc::ScreenCell& cell = after.cells[index];
      if (before.cells[index] == cell) {
        if (gap >= 0) ++gap;
        continue;
      }
      bytes += gap < 0 ? 3 : static_cast<std::size_t>(std::min(gap, 3));
      gap = 0;
      bytes += PenBytes(pen, cell, caps) + GlyphBytes(cell.character);
    }
  }
  return bytes;
}

}  // namespace

std::size_t LeastBytesFromClear(const pc::Frame& after, const pc::TerminalCaps& caps) {
  std::map<pc::Pen, int> blanks;
  for (const pc::ScreenCell& cell : after.cells) {
    if (IsBlank(cell)) ++blanks[cell.pen];
  }
  const pc::Pen cleared =
      blanks.empty()
          ? 0
          : std::max_element(blanks.begin(), blanks.end(), [](const auto& a, const auto& b) {
              return a.second < b.second;
            })->first;
  std::size_t bytes = pc::PenChange(std::nullopt, cleared, caps).size() + 6;  // colour, home, clear
  std::optional<pc::Pen> pen = cleared;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    int run = 0;
    bool drawn = false;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const pc::ScreenCell& cell = after.cells[row * pc::ScreenColumns + column];
      if (cell == pc::ScreenCell{' ', cleared}) {
        ++run;
        continue;
      }
      if (drawn || row > 0) bytes += static_cast<std::size_t>(std::min(run, 4));
      if (!drawn && row > 0) bytes += 2;
      run = 0;
      drawn = true;
      bytes += PenBytes(pen, cell, caps) + GlyphBytes(cell.character);
    }
  }
  return bytes;
}

std::size_t LeastBytes(const pc::Frame& before, const pc::Frame& after,
                       const pc::TerminalCaps& caps) {
  return std::min(LeastBytesFromClear(after, caps), LeastBytesByDifference(before, after, caps));
}

}  // namespace bench
