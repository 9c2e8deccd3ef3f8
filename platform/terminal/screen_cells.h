// The renderer's view of the screen's cells: which are blank, where a cell
// is, and rows compared, found different and filled in as few checked
// accesses as they can be (each access and each step of a loop is checked
// under the sanitizers).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/terminal/renderer.h"

namespace pc::render {

// A blank: a space that shows only its background.
inline bool IsBlank(const ScreenCell& cell) {
  return cell.character == ' ' && (cell.pen & ~PenBackground) == 0;
}

// Can the cell be written with this pen? A blank only needs the background.
inline bool Fits(const ScreenCell& cell, Pen pen) {
  return cell.pen == pen ||
         (IsBlank(cell) && (pen & PenBackground) == cell.pen && (pen & PenUnderline) == 0);
}

inline int CellIndex(int row, int column) {
  return row * ScreenColumns + column;
}

// Do two rows of cells show the same? Compared in chunks of 64 bytes, all
// of them without a branch: under the sanitizers each access and each step
// of a loop is checked and counted (an access at its two ends, whatever
// its size), and a call of memcmp costs more still.
inline bool SameCells(const ScreenCell* a, const ScreenCell* b) {
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  using Chunk [[gnu::vector_size(64)]] = std::uint64_t;
  constexpr std::size_t Chunks = ScreenColumns * sizeof(ScreenCell) / sizeof(Chunk);
  static_assert(Chunks * sizeof(Chunk) == ScreenColumns * sizeof(ScreenCell));
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  Chunk differ{};
#pragma GCC unroll 16
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    Chunk left, right;
    std::memcpy(&left, x + chunk * sizeof left, sizeof left);
    std::memcpy(&right, y + chunk * sizeof right, sizeof right);
    differ |= left ^ right;
  }
  return (differ[0] | differ[1] | differ[2] | differ[3] | differ[4] | differ[5] | differ[6] |
          differ[7]) == 0;
}

// The first column from column on where two rows of cells differ
// (ScreenColumns if none), skipping eight equal cells at a time.
inline int FirstDifference(const ScreenCell* a, const ScreenCell* b, int column) {
  using Chunk [[gnu::vector_size(32)]] = std::uint64_t;
  constexpr int ChunkCells = sizeof(Chunk) / sizeof(ScreenCell);
  for (; column + ChunkCells <= ScreenColumns; column += ChunkCells) {
    Chunk left, right;
    std::memcpy(&left, a + column, sizeof left);
    std::memcpy(&right, b + column, sizeof right);
    const Chunk differ = left ^ right;
    if ((differ[0] | differ[1] | differ[2] | differ[3]) != 0) break;
  }
  while (column < ScreenColumns && a[column] == b[column]) ++column;
  return column;
}

inline bool SameRow(const CellGrid& a, int row_a, const CellGrid& b, int row_b) {
  return SameCells(&a[CellIndex(row_a, 0)], &b[CellIndex(row_b, 0)]);
}

// A whole screen of a cell that fills rows, a blank in a background or the
// unknown cell, to fill rows from in one copy: each store of a cell, and
// each copy, is checked under the sanitizers.
inline const CellGrid& FilledScreenOf(const ScreenCell& fill) {
  static const std::array<CellGrid, 9> screens = [] {
    std::array<CellGrid, 9> all;
    for (int b = 0; b < 8; ++b) all[b].fill(ScreenCell{' ', static_cast<Pen>(b << 4)});
    all[8].fill(UnknownCell);
    return all;
  }();
  if (fill == UnknownCell) return screens[8];
  assert(IsBlank(fill) && (fill.pen & ~PenBackground) == 0);
  return screens[fill.pen >> 4];
}

// A row of blanks in the background (0-7): the first of a filled screen.
inline const ScreenCell* BlankRowOf(int background) {
  return FilledScreenOf(ScreenCell{' ', static_cast<Pen>(background << 4)}).data();
}

// Fills rows first..last-1 with a blank or the unknown cell.
inline void FillRows(CellGrid& cells, int first, int last, const ScreenCell& fill) {
  const CellGrid& screen = FilledScreenOf(fill);
  std::copy(screen.begin() + CellIndex(first, 0), screen.begin() + CellIndex(last, 0),
            cells.begin() + CellIndex(first, 0));
}

// Is the hardware cursor shown, on the screen?
inline bool CursorShown(const HardwareCursor& cursor) {
  return cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows && cursor.column >= 0 &&
         cursor.column < ScreenColumns;
}

}  // namespace pc::render
