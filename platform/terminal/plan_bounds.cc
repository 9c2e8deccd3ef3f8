#include "platform/terminal/plan_bounds.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/terminal/screen_cells.h"
#include "platform/terminal/sequences.h"

namespace pc::render {
namespace {

// The least bytes that take the cursor columns on in a row: the cells
// written over (a byte or more each), or a move (ESC [ n C, or longer).
int ForwardBytes(int columns) {
  return columns <= 3 ? columns : columns < 10 ? 4 : 5;
}

// The cells of a frame's row that differ from those the terminal shows
// there (shown; nullptr where nothing is known), as the renderer writes
// them, erasing runs of a blank where erases keep the colour.
RowDraw DrawOf(const Frame& frame, int row, const ScreenCell* shown, bool erases,
               const OutputCharset& charset, const PenChangeBytes& pens) {
  RowDraw draw;
  const ScreenCell* cells = &frame.cells[CellIndex(row, 0)];
  if (shown != nullptr && SameCells(cells, shown)) return draw;
  const auto must_write = [cells, shown](int column) {
    return shown == nullptr || !(cells[column] == shown[column]);
  };
  for (int column = 0; column < ScreenColumns;) {
    if (shown != nullptr) {
      column = FirstDifference(cells, shown, column);
      if (column == ScreenColumns) break;
    }
    const ScreenCell& cell = cells[column];
    const bool blank = IsBlank(cell);
    if (!blank || !erases) {
      if (must_write(column)) {
        draw.Add(column, column, {cell.pen, !blank},
                 static_cast<int>(charset.Bytes(cell.character)), true, pens);
      }
      ++column;
      continue;
    }
    int count = 0, first_written = 0, last_written = 0;
    int end = column;
    for (; end < ScreenColumns && cells[end] == cell; ++end) {
      if (!must_write(end)) continue;
      if (count++ == 0) first_written = end;
      last_written = end;
    }
    if (count > 0) {
      draw.Add(first_written, last_written, {cell.pen, false}, std::min(count, 4), false, pens);
    }
    column = end;
  }
  return draw;
}

// Are eight cells the same? (As SameCells compares them.)
constexpr int BlankChunkCells = 8;
static_assert(ScreenColumns % BlankChunkCells == 0);
bool SameChunk(const ScreenCell* a, const ScreenCell* b) {
  using Chunk [[gnu::vector_size(BlankChunkCells * sizeof(ScreenCell))]] = std::uint64_t;
  Chunk left, right;
  std::memcpy(&left, a, sizeof left);
  std::memcpy(&right, b, sizeof right);
  const Chunk differ = left ^ right;
  return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

}  // namespace

const PenChangeBytes::Lengths& PenChangeBytes::LengthsOf(ColourDepth depth) {
  static const std::array<Lengths, 4> all = [] {
    std::array<Lengths, 4> lengths{};
    for (std::size_t d = 0; d < lengths.size(); ++d) {
      TerminalCaps caps;
      caps.colour = static_cast<ColourDepth>(d);
      for (int colour = 0; colour < 16; ++colour) {
        std::string text;
        AppendColour(text, false, colour, caps);
        lengths[d].foreground[colour] = static_cast<std::uint8_t>(text.size());
        if (colour >= 8) continue;
        text.clear();
        AppendColour(text, true, colour, caps);
        lengths[d].background[colour] = static_cast<std::uint8_t>(text.size());
      }
    }
    return lengths;
  }();
  return all[static_cast<std::size_t>(depth)];
}

void RowDraw::Add(int column, int last_written, PenNeed need, int own_bytes, bool written,
                  const PenChangeBytes& pens) {
  if (empty) {
    first = need;
    first_column = column;
    empty = false;
  } else {
    bytes += pens.Least(last, need) + ForwardBytes(column - last_column - 1);
  }
  bytes += own_bytes;
  last = need;
  last_column = last_written;
  cursor_column = !written ? -2 : last_written + 1 < ScreenColumns ? last_written + 1 : -1;
}

FrameBlanks BlanksOf(const Frame& frame, const RowNumbers* numbers) {
  std::array<std::array<int, 8>, ScreenRows> row_counts{};
  std::array<int, 8> counts{};
  std::array<Pen, 8> pens{};
  std::array<int, 2 * ScreenRows> counted_in;  // by number, the row counted, else -1
  counted_in.fill(-1);
  FrameBlanks blanks;
  for (int row = 0; row < ScreenRows; ++row) {
    if (numbers != nullptr) {
      const int like = counted_in[numbers->target[row]];
      if (like >= 0) {
        for (int background = 0; background < 8; ++background) {
          row_counts[row][background] = row_counts[like][background];
          counts[background] += row_counts[like][background];
        }
        continue;
      }
      counted_in[numbers->target[row]] = row;
    }
    const int first = CellIndex(row, 0);
    const ScreenCell* cells = &frame.cells[first];
    // Eight blanks in the background of the row's first cell are counted
    // at once, the other cells one by one.
    const int first_background = (cells[0].pen & PenBackground) >> 4;
    const ScreenCell* blank_row = BlankRowOf(first_background);
    for (int column = 0; column < ScreenColumns; column += BlankChunkCells) {
      if (SameChunk(cells + column, blank_row + column)) {
        if (counts[first_background] == 0) pens[first_background] = frame.pens[first + column];
        counts[first_background] += BlankChunkCells;
        row_counts[row][first_background] += BlankChunkCells;
        continue;
      }
      for (int cell = column; cell < column + BlankChunkCells; ++cell) {
        if (!IsBlank(cells[cell])) continue;
        const int background = (cells[cell].pen & PenBackground) >> 4;
        if (counts[background]++ == 0) pens[background] = frame.pens[first + cell];
        ++row_counts[row][background];
      }
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most != 0) blanks.common_pen = pens[most - counts.begin()];
  for (int row = ScreenRows - 1; row >= 0; --row) {
    blanks.common_from[row] = blanks.common_from[row + 1] + row_counts[row][most - counts.begin()];
  }
  return blanks;
}

RowCosts::RowCosts(const TerminalState& before, const Frame& frame, const TerminalCaps& caps,
                   std::optional<Pen> common_pen, const RowNumbers& numbers)
    : numbers_(numbers),
      before_(before),
      frame_(frame),
      erases_(caps.erase_keeps_colour),
      charset_(*caps.charset),
      pens_(caps) {
  // A clear leaves the commonest blank where it can, else nothing known.
  if (common_pen && erases_ && caps.columns == ScreenColumns && caps.rows == ScreenRows) {
    cleared_to_ = BlankRowOf((*common_pen & PenBackground) >> 4);
  }
  std::array<int, 2 * ScreenRows> first_of;  // by number
  first_of.fill(-1);
  for (int row = 0; row < ScreenRows; ++row) {
    int& first = first_of[numbers.target[row]];
    if (first < 0) first = row;
    first_like_[row] = first;
  }
}

const RowDraw& RowCosts::AsTheyAre(int row) {
  if ((as_they_are_made_ & 1u << row) == 0) {
    // Made in place: a copy would go through memory, checked under the sanitizers.
    ::new (static_cast<void*>(&as_they_are_[row].draw)) RowDraw(
        numbers_.target[row] == numbers_.shown[row]
            ? RowDraw{}  // the same row: nothing to write
            : DrawOf(frame_, row, &before_.cells[CellIndex(row, 0)], erases_, charset_, pens_));
    as_they_are_made_ |= 1u << row;
  }
  return as_they_are_[row].draw;
}

const RowDraw& RowCosts::Cleared(int row) {
  row = first_like_[row];  // what a row costs after a clear depends on its cells alone
  if ((cleared_made_ & 1u << row) == 0) {
    ::new (static_cast<void*>(&cleared_[row].draw))
        RowDraw(DrawOf(frame_, row, cleared_to_, erases_, charset_, pens_));
    cleared_made_ |= 1u << row;
  }
  return cleared_[row].draw;
}

RowDraw RowCosts::Moved(int row, int from) const {
  if (numbers_.target[row] == numbers_.shown[from]) return {};  // moved to where it belongs
  return DrawOf(frame_, row, &before_.cells[CellIndex(from, 0)], erases_, charset_, pens_);
}

RowDraw RowCosts::ScrolledIn(int row, int incoming) const {
  const int background = (frame_.pens[CellIndex(incoming, 0)] & PenBackground) >> 4;
  return DrawOf(frame_, row, erases_ ? BlankRowOf(background) : nullptr, erases_, charset_, pens_);
}

// The moves from row to row: where the cursor is known, the shortest move,
// else a line feed to the next row, or ESC [ n B or longer. The rows a
// plan's start leaves as they are need what the plain difference writes
// there, and the rows a scroll moves what differs from the rows moved there.
std::size_t LeastBytes(const Plan& plan, const TerminalCaps& caps, std::optional<Pen> common_pen,
                       RowCosts& costs, const HardwareCursor& cursor, std::size_t common,
                       std::size_t enough) {
  std::size_t bytes = common;
  std::optional<PenNeed> pen;  // what the pen is known to be before the next row's cells
  int last_row = -1;           // of the last cell written; -1 none, or the cursor is unknown
  int cursor_column = -2;      // the cursor's column there, -2 if not known
  const auto move = [&](int row, int column) -> std::size_t {
    if (last_row < 0) return 0;
    if (cursor_column == -2) return row == last_row + 1 ? 1 : 4;
    const std::size_t shortest =
        MoveSequence<SequenceLength>(last_row, cursor_column, row, column).Size();
    if (row != last_row) return shortest;
    return std::min(shortest, static_cast<std::size_t>(column - cursor_column));  // or write over
  };
  const auto draw = [&](int row, const RowDraw& cells) {
    if (cells.empty) return;
    bytes += static_cast<std::size_t>(cells.bytes) + move(row, cells.first_column);
    if (pen) bytes += static_cast<std::size_t>(costs.Pens().Least(*pen, cells.first));
    pen = cells.last;
    last_row = row;
    cursor_column = cells.cursor_column;
  };
  const auto as_they_are = [&](int first, int last) {
    for (int row = first; row <= last && bytes < enough; ++row) draw(row, costs.AsTheyAre(row));
  };
  const auto cleared = [&](int first) {
    for (int row = first; row < ScreenRows && bytes < enough; ++row) draw(row, costs.Cleared(row));
  };
  switch (plan.kind) {
    case Plan::Kind::Difference:
      return 0;
    case Plan::Kind::Clear:
      if (common_pen && caps.erase_keeps_colour && caps.columns == ScreenColumns &&
          caps.rows == ScreenRows) {
        bytes += PenChange(std::nullopt, *common_pen, caps).size() + 7;
        pen = PenNeed{*common_pen, true};
      } else {
        bytes += 11;
      }
      last_row = 0;  // the cursor is home
      cursor_column = 0;
      cleared(0);
      break;
    case Plan::Kind::ClearFrom:
      bytes += 3;
      as_they_are(0, plan.top - 1);
      cleared(plan.top);
      break;
    case Plan::Kind::Scroll: {
      const bool whole_terminal =
          plan.top == 0 && plan.bottom == ScreenRows - 1 && caps.rows == ScreenRows;
      const int rows = plan.count > 0 ? plan.count : -plan.count;
      bytes += (whole_terminal ? 0 : 9) + static_cast<std::size_t>(rows * (plan.count > 0 ? 1 : 2));
      const int first = plan.count > 0 ? plan.bottom + 1 - rows : plan.top;
      const int incoming = plan.count > 0 ? plan.bottom : plan.top;
      as_they_are(0, plan.top - 1);
      for (int row = plan.top; row <= plan.bottom && bytes < enough; ++row) {
        const bool comes_in = row >= first && row < first + rows;
        draw(row, comes_in ? costs.ScrolledIn(row, incoming) : costs.Moved(row, row + plan.count));
      }
      as_they_are(plan.bottom + 1, ScreenRows - 1);
      break;
    }
  }
  // Then the cursor goes to its place, from where it is if that is known.
  if (CursorShown(cursor) && last_row >= 0 && cursor_column != -2) {
    bytes +=
        MoveSequence<SequenceLength>(last_row, cursor_column, cursor.row, cursor.column).Size();
  }
  return bytes;
}

}  // namespace pc::render
