// The console's fault stop: a report line, files closed, a key wait, exit 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The messages a console statement can stop with, by number.
enum class ErrorMessage : std::uint8_t {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  DeviceFault = 25,
  BadFileNameOrNumber = 52,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  TooManyFiles = 67,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

std::string_view MessageText(ErrorMessage number);

// Where a fault came from: a fixed segment:offset per statement site, the
// same on every run.
struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
};

namespace site {
constexpr Location MoveCursor{0x1F3A, 0x0114};
constexpr Location CharacterOf{0x1F3A, 0x0162};
constexpr Location OpenOutputFile{0x1F3A, 0x0241};
constexpr Location PrintToFile{0x1F3A, 0x02B7};
constexpr Location WriteOut{0x1F3A, 0x0305};
constexpr Location EndProgram{0x1F3A, 0x0390};
}  // namespace site

// The report through the operating system's console output, every channel
// closed, "Hit any key to return to system", a key wait, exit code 0.
[[noreturn]] void StopWithError(ErrorMessage number, Location location);
// The same stop from its second step on: what the line input's break uses
// after it has printed "*Break*".
[[noreturn]] void StopAfterReport();

}  // namespace console
