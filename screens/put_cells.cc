#include "platform/host.h"
#include "screens/display.h"

namespace screens {
namespace {

// Lets a retrace under way go by, then waits for the start of the next
// horizontal or vertical one, so that the store shows no snow.
void WaitForRetraceStart(pc::Display& display) {
  while ((display.ReadStatus() & pc::StatusRetrace) != 0) {
  }
  while ((display.ReadStatus() & (pc::StatusRetrace | pc::StatusVerticalRetrace)) == 0) {
  }
}

}  // namespace

void PutCells(CellWriter& writer, std::uint8_t character, std::uint8_t attribute,
              std::uint8_t count, bool character_only) {
  const int cells = character_only ? 1 : count + 1;
  pc::Display& display = pc::Current().display();
  for (int cell = 0; cell < cells; ++cell) {
    if (writer.waits_for_retrace) WaitForRetraceStart(display);
    writer.buffer->Store(writer.position, character);
    if (!character_only) writer.buffer->Store(writer.position + 1, attribute);
    writer.position += 2;
  }
}

}  // namespace screens
