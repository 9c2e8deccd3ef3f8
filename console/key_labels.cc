#include "console/key_labels.h"

#include <array>
#include <cstdint>

#include "console/console_state.h"
#include "platform/host.h"

namespace console {
namespace {

constexpr int KeyCount = 10;
constexpr int ColumnsPerKey = 8;

// Each key: its number, its label padded to 6 (5 for key 10), a blank;
// made once.
constexpr std::array<std::uint8_t, KeyCount* ColumnsPerKey> Labels = [] {
  std::array<std::uint8_t, KeyCount * ColumnsPerKey> line{};
  line.fill(' ');
  for (int key = 1; key <= KeyCount; ++key) {
    const std::size_t at = static_cast<std::size_t>((key - 1) * ColumnsPerKey);
    if (key >= 10) line[at] = static_cast<std::uint8_t>('0' + key / 10);
    line[key >= 10 ? at + 1 : at] = static_cast<std::uint8_t>('0' + key % 10);
  }
  return line;
}();

// Row 25 in the blank attribute: the labels, or blanks.
void StoreRow25(bool labels) {
  ConsoleState& state = State();
  pc::VideoBuffer& buffer = pc::Current().display().Current();
  if (labels) {
    buffer.StoreCells(pc::CellOffset(state.ScreenRows - 1, 0), Labels.data(), Labels.size(),
                      state.BlankAttr);
  } else {
    buffer.BlankRow(state.ScreenRows - 1, state.BlankAttr);
  }
}

}  // namespace

void DrawKeyLabels() {
  StoreRow25(true);
}

void ToggleKeyLabels() {
  ConsoleState& state = State();
  state.key_labels_shown = !state.key_labels_shown;
  StoreRow25(state.key_labels_shown);
}

void HideKeyLabels() {
  ConsoleState& state = State();
  if (!state.key_labels_shown) return;
  state.key_labels_shown = false;
  StoreRow25(false);
}

}  // namespace console
