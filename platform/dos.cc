#include "platform/dos.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

struct ErrnoRow {
  int error_number;
  std::uint16_t dos_error;
};

// How the host's refusals read as DOS error numbers.
constexpr ErrnoRow ErrnoTable[] = {
    {ENOENT, dos_error::FileNotFound},     {ENOTDIR, dos_error::PathNotFound},
    {ENAMETOOLONG, dos_error::PathNotFound}, {ELOOP, dos_error::PathNotFound},
    {EMFILE, dos_error::TooManyOpenFiles}, {ENFILE, dos_error::TooManyOpenFiles},
    {EACCES, dos_error::AccessDenied},     {EPERM, dos_error::AccessDenied},
    {EISDIR, dos_error::AccessDenied},     {ETXTBSY, dos_error::AccessDenied},
    {EEXIST, dos_error::AccessDenied},     {EBADF, dos_error::InvalidHandle},
    {EBUSY, dos_error::SharingViolation},  {EAGAIN, dos_error::LockViolation},
    {EROFS, dos_error::WriteProtected},    {ENXIO, dos_error::UnknownUnit},
    {ENODEV, dos_error::UnknownUnit},      {ENOMEDIUM, dos_error::DriveNotReady},
    {EMEDIUMTYPE, dos_error::UnknownMedia}, {EIO, dos_error::WriteFault},
};

// Refusals that mean the disk is full: DOS reports those as a short write.
bool MeansDiskFull(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

}  // namespace

std::uint16_t DosErrorFromErrno(int error_number) {
  for (const ErrnoRow& row : ErrnoTable) {
    if (row.error_number == error_number) return row.dos_error;
  }
  return dos_error::GeneralFailure;
}

Dos::~Dos() { CloseAll(); }

void Dos::LineFeed() {
  HardwareCursor& cursor = display_.Cursor();
  if (cursor.row < ScreenRows - 1) {
    ++cursor.row;
    return;
  }
  // The teletype scrolls the whole screen; the new bottom row takes the
  // attribute of the cell under the cursor.
  VideoBuffer& buffer = display_.Current();
  buffer.ScrollUp(0, ScreenRows - 1, buffer.Load(CellOffset(cursor.row, cursor.column) + 1));
}

void Dos::WriteChar(std::uint8_t character) {
  if (listener_ != nullptr) listener_->ConsoleOutput(character);
  HardwareCursor& cursor = display_.Cursor();
  switch (character) {
    case 7:
      speaker_.Bell();
      return;
    case 8:
      if (cursor.column > 0) --cursor.column;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      cursor.column = 0;
      return;
    default:
      display_.Current().Store(CellOffset(cursor.row, cursor.column), character);
      if (++cursor.column == ScreenColumns) {
        cursor.column = 0;
        LineFeed();
      }
  }
}

void Dos::WriteDollarText(std::string_view text) {
  WriteText(text.substr(0, text.find('$')));
}

void Dos::WriteText(std::string_view text) {
  for (const char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

// A name that cannot be found: is it the file or a directory on its way?
std::uint16_t Dos::NotFound(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return dos_error::FileNotFound;
  struct stat parent {};
  const std::string directory = path.substr(0, slash);
  if (fstatat(directory_fd_, directory.c_str(), &parent, 0) == 0 && S_ISDIR(parent.st_mode)) {
    return dos_error::FileNotFound;
  }
  return dos_error::PathNotFound;
}

std::uint16_t Dos::Create(std::string_view name, FileHandle& handle) {
  const std::string path(name);
  const int fd = openat(directory_fd_, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    // No room for a new directory entry is what DOS calls too many files.
    if (errno == ENOSPC) return dos_error::TooManyOpenFiles;
    return errno == ENOENT ? dos_error::PathNotFound : DosErrorFromErrno(errno);
  }
  handle = next_handle_++;
  open_[handle] = fd;
  return dos_error::None;
}

std::uint16_t Dos::OpenForWriting(std::string_view name, FileHandle& handle) {
  const std::string path(name);
  const int fd = openat(directory_fd_, path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? NotFound(path) : DosErrorFromErrno(errno);
  handle = next_handle_++;
  open_[handle] = fd;
  return dos_error::None;
}

int Dos::FdOf(FileHandle handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? -1 : it->second;
}

std::uint16_t Dos::Write(FileHandle handle, std::span<const std::uint8_t> bytes,
                         std::size_t& written) {
  written = 0;
  const int fd = FdOf(handle);
  if (fd < 0) return dos_error::InvalidHandle;
  if (bytes.empty()) return Truncate(handle);
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || MeansDiskFull(errno)) return dos_error::None;  // short write
    return DosErrorFromErrno(errno);
  }
  return dos_error::None;
}

std::uint16_t Dos::Seek(FileHandle handle, std::int64_t offset, int origin,
                        std::int64_t& position) {
  const int fd = FdOf(handle);
  if (fd < 0) return dos_error::InvalidHandle;
  static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return 1;  // invalid function
  const off_t result = lseek(fd, static_cast<off_t>(offset), Whence[origin]);
  if (result < 0) return DosErrorFromErrno(errno);
  position = result;
  return dos_error::None;
}

std::uint16_t Dos::Truncate(FileHandle handle) {
  const int fd = FdOf(handle);
  if (fd < 0) return dos_error::InvalidHandle;
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(fd, position) != 0) return DosErrorFromErrno(errno);
  return dos_error::None;
}

std::uint16_t Dos::Close(FileHandle handle) {
  const int fd = FdOf(handle);
  if (fd < 0) return dos_error::InvalidHandle;
  open_.erase(handle);
  if (close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return dos_error::None;
}

void Dos::CloseAll() {
  for (const auto& [handle, fd] : open_) close(fd);
  open_.clear();
}

void Dos::Exit(int code) { throw ProgramExit{code & 0xFF}; }

}  // namespace pc
