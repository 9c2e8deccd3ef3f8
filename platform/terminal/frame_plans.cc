#include "platform/terminal/frame_plans.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/terminal/screen_cells.h"

namespace pc::render {
namespace {

// Scrolls tried, the ones that bring the most rows into place first.
constexpr std::size_t MaxScrollsTried = 6;

// A hash of a row's cells: rows with different hashes differ.
std::uint64_t RowHash(const CellGrid& cells, int row) {
  std::uint64_t hash = 14695981039346656037u;
  for (int column = 0; column < ScreenColumns; ++column) {
    const ScreenCell& cell = cells[CellIndex(row, column)];
    hash = (hash ^ cell.character ^ std::uint64_t{cell.pen} << 8) * 1099511628211u;
  }
  return hash;
}

// The scrolls worth trying: for every distance up or down, each run of
// rows that the terminal already shows that far away, as a region with the
// rows that come in; the ones bringing most rows into place first.
std::vector<Plan> ScrollPlans(const RowNumbers& rows) {
  std::vector<std::pair<int, Plan>> found;  // rows brought into place, plan
  for (int count = -(ScreenRows - 1); count < ScreenRows; ++count) {
    const int end = std::min(ScreenRows, ScreenRows - count);
    for (int row = std::max(0, -count); row < end;) {
      if (rows.shown[row + count] != rows.target[row]) {
        ++row;
        continue;
      }
      int gained = 0, last = row;
      while (last < end && rows.shown[last + count] == rows.target[last]) {
        gained += rows.shown[last] == rows.target[last] ? 0 : 1;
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

}  // namespace

RowNumbers NumberRows(const CellGrid& shown, const CellGrid& target) {
  // The rows of both screens in one list, each numbered by the first row
  // in the list with the same cells.
  std::array<const CellGrid*, 2 * ScreenRows> grids{};
  std::array<std::uint64_t, 2 * ScreenRows> hashes{};
  std::array<int, 2 * ScreenRows> numbers{};
  for (int i = 0; i < 2 * ScreenRows; ++i) {
    grids[i] = i < ScreenRows ? &shown : &target;
    hashes[i] = RowHash(*grids[i], i % ScreenRows);
    numbers[i] = i;
    for (int j = 0; j < i; ++j) {
      if (hashes[j] == hashes[i] && SameRow(*grids[j], j % ScreenRows, *grids[i], i % ScreenRows)) {
        numbers[i] = numbers[j];
        break;
      }
    }
  }
  RowNumbers rows;
  std::copy_n(numbers.begin(), ScreenRows, rows.shown.begin());
  std::copy_n(numbers.begin() + ScreenRows, ScreenRows, rows.target.begin());
  return rows;
}

FrameBlanks BlanksOf(const Frame& frame) {
  std::array<std::array<int, 8>, ScreenRows> row_counts{};  // by row and background
  std::array<int, 8> counts{};
  std::array<Pen, 8> first_pens{};  // the pen of each background's first blank
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const int index = CellIndex(row, column);
      const ScreenCell& cell = frame.cells[index];
      if (!IsBlank(cell)) continue;
      const int background = (cell.pen & PenBackground) >> 4;
      if (counts[background]++ == 0) first_pens[background] = frame.pens[index];
      ++row_counts[row][background];
    }
  }
  FrameBlanks blanks;
  const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
  if (counts[most] != 0) blanks.common_pen = first_pens[most];
  for (int row = ScreenRows - 1; row >= 0; --row) {
    blanks.common_from[row] = blanks.common_from[row + 1] + row_counts[row][most];
  }
  return blanks;
}

std::vector<Plan> OtherPlans(const CellGrid& shown, const Frame& frame, const TerminalCaps& caps,
                             const FrameBlanks& blanks) {
  std::vector<Plan> plans = ScrollPlans(NumberRows(shown, frame.cells));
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
  while (first_changed < ScreenRows && SameRow(shown, first_changed, frame.cells, first_changed)) {
    ++first_changed;
  }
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

}  // namespace pc::render
