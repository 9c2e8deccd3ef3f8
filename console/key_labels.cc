#include "console/key_labels.h"

#include <string>

#include "console/console.h"
#include "platform/host.h"

namespace console {
namespace {

constexpr int KeyCount = 10;
constexpr int ColumnsPerKey = 8;

void StoreRow25(const std::string& text) {
  ConsoleState& state = State();
  pc::VideoBuffer& buffer = pc::Current().display().Current();
  for (int column = 0; column < state.ScreenWidth; ++column) {
    const char c =
        column < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(column)] : ' ';
    buffer.StoreCell(pc::CellOffset(state.ScreenRows - 1, column), static_cast<std::uint8_t>(c),
                     state.BlankAttr);
  }
}

}  // namespace

void DrawKeyLabels() {
  // Each key: its number, its label padded to 6 (5 for key 10), a blank.
  std::string line;
  for (int key = 1; key <= KeyCount; ++key) {
    std::string cell = std::to_string(key);
    cell.resize(ColumnsPerKey, ' ');
    line += cell;
  }
  StoreRow25(line);
}

void ToggleKeyLabels() {
  ConsoleState& state = State();
  state.key_labels_shown = !state.key_labels_shown;
  if (state.key_labels_shown) {
    DrawKeyLabels();
  } else {
    StoreRow25("");
  }
}

void HideKeyLabels() {
  ConsoleState& state = State();
  if (!state.key_labels_shown) return;
  state.key_labels_shown = false;
  StoreRow25("");
}

}  // namespace console
