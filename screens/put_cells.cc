#include "platform/host.h"
#include "screens/display.h"

namespace screens {

void PutCells(CellWriter& writer, std::uint8_t character, std::uint8_t attribute,
              std::uint8_t count, bool character_only) {
  const int cells = character_only ? 1 : count + 1;
  pc::Display& display = pc::Current().display();
  for (int cell = 0; cell < cells; ++cell) {
    if (writer.waits_for_retrace) display.WaitForRetraceStart();
    if (character_only) {
      writer.buffer->Store(writer.position, character);
    } else {
      writer.buffer->StoreCell(writer.position, character, attribute);
    }
    writer.position += 2;
  }
}

}  // namespace screens
