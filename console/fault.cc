#include "console/fault.h"

#include <cstdio>
#include <string>

#include "console/channel_table.h"
#include "console/console_state.h"
#include "console/key_labels.h"
#include "platform/host.h"

namespace console {
namespace {

constexpr std::string_view ModuleName = "ZOLTY   ";
constexpr int ShortPauseTicks = 4;

// The print position follows what the operating system wrote.
void FollowHardwareCursor() {
  ConsoleState& state = State();
  const pc::HardwareCursor& cursor = pc::Current().display().Cursor();
  state.PrintRow = static_cast<std::uint8_t>(cursor.row + 1);
  state.PrintColumn = static_cast<std::uint8_t>(cursor.column + 1);
}

void ConsoleOut(std::string_view text) {
  pc::Current().dos().WriteText(text);
  FollowHardwareCursor();
}

std::string Hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

void StopWithError(ErrorMessage number, Location location) {
  PlaceHardwareCursor();
  ConsoleOut("\r\n");
  ConsoleOut(std::string(MessageText(number)) + " in module " + std::string(ModuleName) +
             " at address " + Hex4(location.segment) + ":" + Hex4(location.offset));
  ConsoleOut("\r\n");
  StopAfterReport();
}

void StopAfterReport() {
  // A write-out that fails here stops again, and that stop closes the rest.
  if (const std::optional<Fault> fault = CloseChannels()) {
    StopWithError(fault->message, fault->location);
  }
  ConsoleOut("\r\nHit any key to return to system");
  pc::Machine& machine = pc::Current();
  const std::int64_t pause_end_ns = pc::TickTimeNs(machine.Ticks() + ShortPauseTicks);
  while (machine.NowNs() < pause_end_ns) machine.Wait(pause_end_ns);
  machine.keyboard().Discard();
  // Shift and lock keys alone give no keystroke; Ctrl-Break's empty one
  // is neither a character nor an extended key.
  for (;;) {
    while (machine.keyboard().Empty()) machine.Wait();
    if (machine.keyboard().Take() != pc::EmptyKeystroke) break;
  }
  ConsoleOut("\r\n");
  RestoreAndExit();
}

void RestoreAndExit() {
  HideKeyLabels();
  pc::Machine& machine = pc::Current();
  PlaceHardwareCursor();
  pc::HardwareCursor& cursor = machine.display().Cursor();
  cursor.visible = State().start_cursor_visible;
  cursor.shape = State().start_cursor_shape;
  machine.keyboard().SetKeyDownHandler(nullptr);
  machine.SetTickHandler(nullptr);
  machine.SetShutdownHandler(nullptr);
  State().handlers_installed = false;
  machine.dos().Exit(0);
}

}  // namespace console
