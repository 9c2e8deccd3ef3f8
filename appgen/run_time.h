// tormex's run time: the text output file with its 128-byte buffer, the
// pending input/output error, its check, and the program's stop with the
// "Runtime error" message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace appgen {

// A place in the program, shown as segment:offset in the run-time error
// message; each checked step has its own, the same on every run.
struct Location {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The run-time error numbers that are not the operating system's own.
namespace io_error {
constexpr std::uint16_t DiskWriteError = 101;
constexpr std::uint16_t FileNotOpen = 103;
constexpr std::uint16_t FileNotOpenForOutput = 105;
// A device error n (0-12) is reported as 150 + n.
constexpr std::uint16_t DeviceErrorBase = 150;
}  // namespace io_error

constexpr std::size_t OutFileBufferBytes = 128;
constexpr std::size_t OutFileNameCapacity = 79;

struct OutFile {
  std::string name;
  pc::FileHandle handle = -1;
  bool open = false;
  std::array<std::uint8_t, OutFileBufferBytes> buffer{};
  std::size_t buffered = 0;
};

// The first failing file step's error number; 0 while none is pending.
std::uint16_t& PendingIoError();

// Forgets any pending error and the file kept for the shutdown; installs the
// shutdown that closes that file when a termination signal ends the run.
void StartRunTime();

// The run-time error number of an operating-system error number.
std::uint16_t IoErrorFromDos(std::uint16_t dos_error);

// Creates the file (or replaces an existing one) and opens it for output
// with an empty buffer; a refusal leaves it closed with its error pending.
// The new file is written beside the old one and takes its place at the
// close; a failed run leaves the old file as it was.
void OutFileCreate(OutFile& file, std::string_view name);
// Appends the text to the buffer, writing it out each time it holds 128 bytes.
void OutFileWrite(OutFile& file, std::string_view text);
// Appends a carriage return and a line feed.
void OutFileEndLine(OutFile& file);
// Writes out the buffer, closes the file (it takes the old one's place now)
// and marks it closed.
void OutFileClose(OutFile& file);

// Stops with the pending error number and the location, if one is pending.
void CheckIo(Location location);

// Ends the program with the code's low byte as exit code, after the
// "Runtime error NNN at SSSS:OOOO." line when a location is given.
[[noreturn]] void StopProgram(int code, std::optional<Location> location = std::nullopt);

// "Runtime error NNN at SSSS:OOOO." and a line end.
std::string RuntimeErrorLine(int code, Location location);

}  // namespace appgen
