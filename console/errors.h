// The faults a console statement can stop the program with: the messages by
// number, and the place in the program that the report names.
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

// A statement's fault: the message the program stops with, and where.
struct Fault {
  ErrorMessage message;
  Location location;
};

}  // namespace console
