#include "console/fault.h"

#include <cstdio>
#include <string>

#include "console/channels.h"
#include "console/console.h"
#include "platform/host.h"

namespace console {
namespace {

struct MessageRow {
  ErrorMessage number;
  std::string_view text;
};

constexpr MessageRow Messages[] = {
    {ErrorMessage::IllegalFunctionCall, "Illegal function call"},
    {ErrorMessage::OutOfMemory, "Out of memory"},
    {ErrorMessage::OutOfStringSpace, "Out of string space"},
    {ErrorMessage::DeviceFault, "Device fault"},
    {ErrorMessage::BadFileNameOrNumber, "Bad file name or number"},
    {ErrorMessage::BadFileMode, "Bad file mode"},
    {ErrorMessage::FileAlreadyOpen, "File already open"},
    {ErrorMessage::DeviceIoError, "Device I/O error"},
    {ErrorMessage::DiskFull, "Disk full"},
    {ErrorMessage::TooManyFiles, "Too many files"},
    {ErrorMessage::PermissionDenied, "Permission denied"},
    {ErrorMessage::DiskNotReady, "Disk not ready"},
    {ErrorMessage::DiskMediaError, "Disk-media error"},
    {ErrorMessage::PathFileAccessError, "Path/File access error"},
    {ErrorMessage::PathNotFound, "Path not found"},
};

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

std::string_view MessageText(ErrorMessage number) {
  for (const MessageRow& row : Messages) {
    if (row.number == number) return row.text;
  }
  return "Unprintable error";
}

void StopWithError(ErrorMessage number, Location location) {
  PlaceHardwareCursor();
  ConsoleOut("\r\n");
  ConsoleOut(std::string(MessageText(number)) + " in module " + std::string(ModuleName) +
             " at address " + Hex4(location.segment) + ":" + Hex4(location.offset));
  ConsoleOut("\r\n");
  StopAfterReport();
}

void StopAfterReport() {
  CloseAllChannels();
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

}  // namespace console
