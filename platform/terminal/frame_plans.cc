#include "platform/terminal/frame_plans.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/terminal/screen_cells.h"

namespace pc::render {
namespace {

// A hash of a row's cells, made of 64-byte chunks as SameCells compares them.
std::size_t RowHash(const CellGrid& cells, int row) {
  using Chunk [[gnu::vector_size(64)]] = std::uint64_t;
  constexpr std::size_t Chunks = ScreenColumns * sizeof(ScreenCell) / sizeof(Chunk);
  constexpr std::uint64_t Odd = 0x9E3779B97F4A7C15u;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&cells[CellIndex(row, 0)]);
  Chunk mixed{};
#pragma GCC unroll 16
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    Chunk part;
    std::memcpy(&part, bytes + chunk * sizeof part, sizeof part);
    mixed = (mixed ^ part ^ mixed >> 29) * Odd;
  }
  std::uint64_t hash = 0;
  for (int lane = 0; lane < 8; ++lane) hash = (hash ^ mixed[lane] ^ hash >> 31) * Odd;
  return static_cast<std::size_t>(hash ^ hash >> 32);
}

}  // namespace

RowNumbers NumberRows(const CellGrid& shown, const CellGrid& target, std::uint32_t same_rows) {
  std::array<std::size_t, 2 * ScreenRows> hashes{};
  std::array<const CellGrid*, 2 * ScreenRows> grids{};
  std::array<int, 2 * ScreenRows> numbers{};
  for (int row = 0; row < ScreenRows; ++row) {
    hashes[row] = RowHash(shown, row);
    grids[row] = &shown;
    if ((same_rows & 1u << row) == 0) hashes[ScreenRows + row] = RowHash(target, row);
    grids[ScreenRows + row] = &target;
  }
  // The first row of each content, found by its hash in a small table.
  constexpr std::size_t Slots = 128;
  std::array<int, Slots> firsts;
  firsts.fill(-1);
  for (int i = 0; i < 2 * ScreenRows; ++i) {
    if (i >= ScreenRows && (same_rows & 1u << (i - ScreenRows)) != 0) {
      numbers[i] = numbers[i - ScreenRows];  // the row's content is in the table already
      continue;
    }
    numbers[i] = i;
    for (std::size_t slot = hashes[i] % Slots;; slot = (slot + 1) % Slots) {
      const int j = firsts[slot];
      if (j < 0) {
        firsts[slot] = i;
        break;
      }
      if (hashes[j] == hashes[i] && SameRow(*grids[j], j % ScreenRows, *grids[i], i % ScreenRows)) {
        numbers[i] = j;
        break;
      }
    }
  }
  RowNumbers rows;
  std::copy_n(numbers.begin(), ScreenRows, rows.shown.begin());
  std::copy_n(numbers.begin() + ScreenRows, ScreenRows, rows.target.begin());
  return rows;
}

Plans ScrollPlans(const RowNumbers& rows) {
  // Only a distance from a row not in place to a shown row like it can
  // bring a row into place.
  std::array<std::uint32_t, 2 * ScreenRows> shown_rows{};  // by number, a bit a row
  for (int from = 0; from < ScreenRows; ++from) shown_rows[rows.shown[from]] |= 1u << from;
  std::uint64_t distances = 0;  // a bit at count + ScreenRows
  for (int row = 0; row < ScreenRows; ++row) {
    if (rows.shown[row] == rows.target[row]) continue;
    distances |= (std::uint64_t{shown_rows[rows.target[row]]} << ScreenRows) >> row;
  }
  // Rows brought into place, plan; kept from frame to frame.
  thread_local std::vector<std::pair<int, Plan>> found;
  found.clear();
  for (int count = -(ScreenRows - 1); count < ScreenRows; ++count) {
    if ((distances >> (count + ScreenRows) & 1) == 0) continue;
    // The rows that have a row count rows away.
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
  // Most rows first, in the order found among equals (an insertion sort:
  // there are few, and it takes no memory).
  for (std::size_t i = 1; i < found.size(); ++i) {
    for (std::size_t j = i; j > 0 && found[j].first > found[j - 1].first; --j) {
      std::swap(found[j], found[j - 1]);
    }
  }
  Plans plans;
  for (std::size_t i = 0; i < found.size() && i < MaxScrollsTried; ++i) {
    plans.push_back(found[i].second);
  }
  return plans;
}

}  // namespace pc::render
