#include "platform/host.h"
#include "screens/display.h"

namespace screens {

std::optional<CellWriter> SelectScreen() {
  pc::Display& display = pc::Current().display();
  switch (display.Mode()) {
    case pc::ModeMonochrome:
      return CellWriter{.buffer = &display.Mono(), .waits_for_retrace = false};
    case pc::ModeMono80:
    case pc::ModeColour80:
      return CellWriter{.buffer = &display.Colour(), .waits_for_retrace = true};
    default:
      pc::Current().dos().WriteDollarText("Unsupported Video Mode\r\n$");
      return std::nullopt;
  }
}

void GetScreenAddress(pc::VideoBuffer*& result) {
  const std::optional<CellWriter> writer = SelectScreen();
  result = writer ? writer->buffer : nullptr;
}

}  // namespace screens
