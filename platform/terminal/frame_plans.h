// The ways of bringing the terminal to a frame before its rows are drawn
// by difference, and the scrolls among them worth trying: found by
// numbering the rows of both screens by their contents.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/renderer.h"

namespace pc::render {

// Scrolls tried by bytes, the ones that bring the most rows into place first.
constexpr std::size_t MaxScrollsTried = 6;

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

// The ways tried beside the plain difference, kept without taking memory:
// the scrolls, a clear, and at most two clears from a row on.
class Plans {
 public:
  void push_back(const Plan& plan) {
    assert(size_ < plans_.size());
    plans_[size_++] = plan;
  }
  const Plan* begin() const { return plans_.data(); }
  const Plan* end() const { return plans_.data() + size_; }

 private:
  std::array<Plan, MaxScrollsTried + 3> plans_;
  std::size_t size_ = 0;
};

// The rows of both screens numbered by their contents: equal rows, and only
// they, have the same number.
struct RowNumbers {
  std::array<int, ScreenRows> shown, target;
};

// same_rows: the rows (a bit each) known to be the same in both, whose
// target row has the shown row's number.
RowNumbers NumberRows(const CellGrid& shown, const CellGrid& target, std::uint32_t same_rows);

// The scrolls worth trying, found by comparing rows: for every distance up
// or down, each run of rows that the terminal already shows that far away,
// as a region with the rows that come in; the ones bringing most rows into
// place first.
Plans ScrollPlans(const RowNumbers& rows);

}  // namespace pc::render
