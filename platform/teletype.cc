#include "platform/teletype.h"

namespace pc {
namespace {

void LineFeed(Display& display, std::optional<std::uint8_t> attribute) {
  HardwareCursor& cursor = display.Cursor();
  if (cursor.row < ScreenRows - 1) {
    ++cursor.row;
    return;
  }
  VideoBuffer& buffer = display.Current();
  buffer.ScrollUp(0, ScreenRows - 1,
                  attribute.value_or(buffer.Load(CellOffset(cursor.row, cursor.column) + 1)));
}

}  // namespace

void Teletype(Display& display, Speaker& speaker, std::uint8_t character,
              std::optional<std::uint8_t> attribute) {
  HardwareCursor& cursor = display.Cursor();
  switch (character) {
    case 7:
      speaker.Bell();
      return;
    case 8:
      if (cursor.column > 0) --cursor.column;
      return;
    case 10:
      LineFeed(display, attribute);
      return;
    case 13:
      cursor.column = 0;
      return;
    default: {
      const std::size_t offset = CellOffset(cursor.row, cursor.column);
      display.Current().Store(offset, character);
      if (attribute) display.Current().Store(offset + 1, *attribute);
      if (++cursor.column == ScreenColumns) {
        cursor.column = 0;
        LineFeed(display, attribute);
      }
    }
  }
}

}  // namespace pc
