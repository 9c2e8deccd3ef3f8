#include "appgen/run_time.h"

#include <cstdio>

#include "platform/host.h"

namespace appgen {
namespace {

std::uint16_t pending_io_error = 0;
// The file that a termination signal must close as the normal end would.
OutFile* open_file = nullptr;

pc::Machine& Pc() {
  return pc::Current();
}

// Only the first failing step counts.
void Fail(std::uint16_t error) {
  if (pending_io_error == 0) pending_io_error = error;
}

// Writes the buffer to the file; fewer bytes stored than asked means a full disk.
void WriteOutBuffer(OutFile& file) {
  if (file.buffered == 0) return;
  std::size_t written = 0;
  const std::uint16_t error =
      Pc().dos().Write(file.handle, std::span(file.buffer.data(), file.buffered), written);
  if (error != pc::dos_error::None) {
    Fail(IoErrorFromDos(error));
  } else if (written < file.buffered) {
    Fail(io_error::DiskWriteError);
  }
  file.buffered = 0;
}

void MarkClosed(OutFile& file) {
  file.open = false;
  if (open_file == &file) open_file = nullptr;
}

void CloseHandle(OutFile& file) {
  const std::uint16_t error = Pc().dos().Close(file.handle);
  if (error != pc::dos_error::None) Fail(IoErrorFromDos(error));
  MarkClosed(file);
}

}  // namespace

std::uint16_t& PendingIoError() {
  return pending_io_error;
}

void StartRunTime() {
  pending_io_error = 0;
  open_file = nullptr;
  Pc().SetShutdownHandler([] {
    if (open_file != nullptr) OutFileClose(*open_file);
  });
}

std::uint16_t IoErrorFromDos(std::uint16_t dos_error) {
  if (pc::IsDeviceError(dos_error)) {
    return static_cast<std::uint16_t>(io_error::DeviceErrorBase + dos_error -
                                      pc::dos_error::DeviceErrorBase);
  }
  return dos_error;
}

void OutFileCreate(OutFile& file, std::string_view name) {
  if (file.open) CloseHandle(file);
  file.name = std::string(name.substr(0, OutFileNameCapacity));
  file.buffered = 0;
  const std::uint16_t error = Pc().dos().Create(file.name, file.handle);
  if (error != pc::dos_error::None) {
    Fail(IoErrorFromDos(error));
    return;
  }
  file.open = true;
  open_file = &file;
}

void OutFileWrite(OutFile& file, std::string_view text) {
  if (pending_io_error != 0) return;
  if (!file.open) return Fail(io_error::FileNotOpenForOutput);
  for (const char c : text) {
    if (pending_io_error != 0) return;
    file.buffer[file.buffered++] = static_cast<std::uint8_t>(c);
    if (file.buffered == OutFileBufferBytes) WriteOutBuffer(file);
  }
}

void OutFileEndLine(OutFile& file) {
  OutFileWrite(file, "\r\n");
}

void OutFileClose(OutFile& file) {
  if (!file.open) return Fail(io_error::FileNotOpen);
  WriteOutBuffer(file);
  if (pending_io_error == 0) return CloseHandle(file);
  // With an error pending the file is incomplete: it is dropped, and the old
  // file stays as it was.
  Pc().dos().Discard(file.handle);
  MarkClosed(file);
}

void CheckIo(Location location) {
  if (pending_io_error != 0) StopProgram(pending_io_error, location);
}

std::string RuntimeErrorLine(int code, Location location) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n",
                static_cast<unsigned>(code & 0xFF), location.segment, location.offset);
  return line;
}

void StopProgram(int code, std::optional<Location> location) {
  pc::Machine& machine = Pc();
  // The handlers taken over at start-up go back.
  machine.keyboard().SetBreakHandler(nullptr);
  machine.SetShutdownHandler(nullptr);
  open_file = nullptr;
  if (location) machine.dos().WriteText(RuntimeErrorLine(code, *location));
  machine.dos().Exit(code & 0xFF);
}

}  // namespace appgen
