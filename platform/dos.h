// DOS services: console output at the hardware cursor, the file calls with
// their DOS error numbers, and the end of the program with an exit code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/speaker.h"
#include "platform/video.h"

namespace pc {

// DOS error numbers as the file calls return them.
namespace dos_error {
constexpr std::uint16_t None = 0;
constexpr std::uint16_t FileNotFound = 2;
constexpr std::uint16_t PathNotFound = 3;
constexpr std::uint16_t TooManyOpenFiles = 4;
constexpr std::uint16_t AccessDenied = 5;
constexpr std::uint16_t InvalidHandle = 6;
constexpr std::uint16_t SharingViolation = 32;
constexpr std::uint16_t LockViolation = 33;
// Critical (device) errors come as 19 + the device error code 0-12.
constexpr std::uint16_t DeviceErrorBase = 19;
constexpr std::uint16_t WriteProtected = 19;
constexpr std::uint16_t UnknownUnit = 20;
constexpr std::uint16_t DriveNotReady = 21;
constexpr std::uint16_t UnknownMedia = 26;
constexpr std::uint16_t WriteFault = 29;
constexpr std::uint16_t ReadFault = 30;
constexpr std::uint16_t GeneralFailure = 31;
}  // namespace dos_error

// The DOS error number for a failed call's errno, from one table.
std::uint16_t DosErrorFromErrno(int error_number);

// Is this DOS error a device (critical) error, and which device code is it?
constexpr bool IsDeviceError(std::uint16_t error) {
  return error >= dos_error::DeviceErrorBase && error <= dos_error::DeviceErrorBase + 12;
}

// The program's end: thrown by Exit and caught where the program was started,
// so that a whole program can run in-process and hand back its exit code.
struct ProgramExit {
  int code;
};

using FileHandle = std::int16_t;

// Hears console output for logs (the scripted back end records it).
class ConsoleListener {
 public:
  virtual ~ConsoleListener() = default;
  virtual void ConsoleOutput(std::uint8_t character) = 0;
};

class Dos {
 public:
  // Files live in the directory that directory_fd names (the current directory).
  Dos(Display& display, Speaker& speaker, int directory_fd, ConsoleListener* listener)
      : display_(display), speaker_(speaker), directory_fd_(directory_fd), listener_(listener) {}
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Console output of one character at the hardware cursor, through the
  // teletype: the cell keeps its attribute, and a scroll gives the new
  // bottom row the attribute of the cell under the cursor.
  void WriteChar(std::uint8_t character);
  // Console output of a text up to its "$".
  void WriteDollarText(std::string_view text);
  // Console output of every byte of a text.
  void WriteText(std::string_view text);

  // Create a file with normal attributes, or replace an existing one, and open it for
  // writing. The new contents go to a temporary file beside the old one, which
  // takes the old one's place (and keeps its mode) at Commit or Close; until
  // then the old file stays as it was. An existing file that could not be
  // opened for writing is refused here: one with no write bit for anyone (the
  // read-only attribute, whoever runs the program), a directory, and any other
  // name that is not a regular file. A symbolic link is replaced, never followed.
  std::uint16_t Create(std::string_view name, FileHandle& handle);
  // Write bytes at the file position; written < bytes.size() is a short write (disk full).
  std::uint16_t Write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written);
  // Move the file position: origin 0 from the start, 1 from here, 2 from the end.
  std::uint16_t Seek(FileHandle handle, std::int64_t offset, int origin, std::int64_t& position);
  // A write of zero bytes: the file ends at the file position.
  std::uint16_t Truncate(FileHandle handle);
  // The file is complete: a created file takes its place now, and the handle
  // stays open on it.
  std::uint16_t Commit(FileHandle handle);
  // Commits the file, then closes it.
  std::uint16_t Close(FileHandle handle);
  // Closes the file; a created file that is not committed yet is removed and
  // the old file stays as it was.
  void Discard(FileHandle handle);
  // Discards every file the program left open (at its end).
  void CloseAll();

  // Ends the program with the exit code's low byte.
  [[noreturn]] void Exit(int code);

 private:
  // One open file; replaces names the file it takes the place of at the
  // commit, temporary the name it has until then (both empty once committed).
  struct OpenFile {
    int fd = -1;
    std::string temporary;
    std::string replaces;
  };

  int FdOf(FileHandle handle) const;
  std::uint16_t CheckReplaceable(const std::string& path, mode_t& mode, uid_t& owner,
                                 gid_t& group) const;
  int CreateTemporary(const std::string& path, std::string& temporary) const;

  Display& display_;
  Speaker& speaker_;
  int directory_fd_;
  ConsoleListener* listener_;
  std::map<FileHandle, OpenFile> open_;  // DOS handle -> host file
  FileHandle next_handle_ = 5;           // 0-4 are the standard devices
};

}  // namespace pc
