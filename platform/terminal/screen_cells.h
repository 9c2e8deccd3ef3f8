// The renderer's view of the screen's cells: which are blank, where a cell
// is, rows compared and filled.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/frame.h"
#include "platform/video.h"

namespace pc::render {

// A blank: a space that shows only its background.
inline bool IsBlank(const ScreenCell& cell) {
  return cell.character == ' ' && (cell.pen & ~PenBackground) == 0;
}

// Can the cell be written with this pen? A blank only needs the background.
inline bool Fits(const ScreenCell& cell, Pen pen) {
  return cell.pen == pen || (IsBlank(cell) && (pen & PenBackground) == cell.pen &&
                             (pen & (PenUnderline | PenReverse)) == 0);
}

inline int CellIndex(int row, int column) {
  return row * ScreenColumns + column;
}

// Do row_a of a and row_b of b show the same cells?
inline bool SameRow(const CellGrid& a, int row_a, const CellGrid& b, int row_b) {
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  return std::memcmp(&a[CellIndex(row_a, 0)], &b[CellIndex(row_b, 0)],
                     ScreenColumns * sizeof(ScreenCell)) == 0;
}

// Fills rows first..last-1 with a blank or the unknown cell.
inline void FillRows(CellGrid& cells, int first, int last, const ScreenCell& fill) {
  std::fill(cells.begin() + CellIndex(first, 0), cells.begin() + CellIndex(last, 0), fill);
}

// Is the hardware cursor shown, on the screen?
inline bool CursorShown(const HardwareCursor& cursor) {
  return cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows && cursor.column >= 0 &&
         cursor.column < ScreenColumns;
}

}  // namespace pc::render
