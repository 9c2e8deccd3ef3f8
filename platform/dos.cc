#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/teletype.h"

namespace pc {
namespace {

struct ErrnoRow {
  int error_number;
  std::uint16_t dos_error;
};

// How the host's refusals read as DOS error numbers.
constexpr ErrnoRow ErrnoTable[] = {
    {ENOENT, dos_error::FileNotFound},       {ENOTDIR, dos_error::PathNotFound},
    {ENAMETOOLONG, dos_error::PathNotFound}, {ELOOP, dos_error::PathNotFound},
    {EMFILE, dos_error::TooManyOpenFiles},   {ENFILE, dos_error::TooManyOpenFiles},
    {EACCES, dos_error::AccessDenied},       {EPERM, dos_error::AccessDenied},
    {EISDIR, dos_error::AccessDenied},       {ETXTBSY, dos_error::AccessDenied},
    {EEXIST, dos_error::AccessDenied},       {EBADF, dos_error::InvalidHandle},
    {EBUSY, dos_error::SharingViolation},    {EAGAIN, dos_error::LockViolation},
    {EROFS, dos_error::WriteProtected},      {ENXIO, dos_error::UnknownUnit},
    {ENODEV, dos_error::UnknownUnit},        {ENOMEDIUM, dos_error::DriveNotReady},
    {EMEDIUMTYPE, dos_error::UnknownMedia},  {EIO, dos_error::WriteFault},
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

Dos::~Dos() {
  CloseAll();
}

void Dos::WriteChar(std::uint8_t character) {
  if (listener_ != nullptr) listener_->ConsoleOutput(character);
  Teletype(display_, speaker_, character);
}

void Dos::WriteDollarText(std::string_view text) {
  WriteText(text.substr(0, text.find('$')));
}

void Dos::WriteText(std::string_view text) {
  for (const char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

// May the existing file of that name be replaced? Only a regular file with a
// write bit that this user may open for writing may; nothing is opened that
// could block or act as a device. A missing name or a symbolic link is
// simply replaced. On success mode, owner and group are those the new file keeps.
std::uint16_t Dos::CheckReplaceable(const std::string& path, mode_t& mode, uid_t& owner,
                                    gid_t& group) const {
  mode = 0;
  struct stat existing {};
  if (fstatat(directory_fd_, path.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? dos_error::None : DosErrorFromErrno(errno);
  }
  if (S_ISLNK(existing.st_mode)) return dos_error::None;
  // The PC's read-only attribute is the file's write bits, for root too.
  if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0) return dos_error::AccessDenied;
  const int fd = openat(directory_fd_, path.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  const bool regular = fstat(fd, &existing) == 0 && S_ISREG(existing.st_mode);
  close(fd);
  if (!regular) return dos_error::AccessDenied;
  mode = existing.st_mode & 0777;
  owner = existing.st_uid;
  group = existing.st_gid;
  return dos_error::None;
}

// Creates a new, empty file beside path under a hidden name of its own.
int Dos::CreateTemporary(const std::string& path, std::string& temporary) const {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory + "." + base + "." + std::to_string(getpid()) + "-" +
                std::to_string(counter++) + ".tmp";
    const int fd = openat(directory_fd_, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::uint16_t Dos::Create(std::string_view name, FileHandle& handle) {
  const std::string path(name);
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  const std::uint16_t refusal = CheckReplaceable(path, mode, owner, group);
  if (refusal != dos_error::None) return refusal;
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) {
    // No room for a new directory entry is what DOS calls too many files.
    if (errno == ENOSPC) return dos_error::TooManyOpenFiles;
    return errno == ENOENT ? dos_error::PathNotFound : DosErrorFromErrno(errno);
  }
  if (mode != 0) {
    // The replaced file's mode stays, and its owner where this user may give it.
    fchmod(fd, mode);
    if ((owner != geteuid() || group != getegid()) && fchown(fd, owner, group) != 0) {
      // Not this user's to give away: the new file stays the user's own.
    }
  }
  handle = next_handle_++;
  open_[handle] = OpenFile{fd, std::move(temporary), path};
  return dos_error::None;
}

int Dos::FdOf(FileHandle handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? -1 : it->second.fd;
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

std::uint16_t Dos::Commit(FileHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return dos_error::InvalidHandle;
  OpenFile& file = it->second;
  if (file.temporary.empty()) return dos_error::None;
  // The contents are on the disk before the name points at them.
  std::uint16_t error = dos_error::None;
  if (fsync(file.fd) != 0 && errno != EINVAL) error = DosErrorFromErrno(errno);
  if (error == dos_error::None &&
      renameat(directory_fd_, file.temporary.c_str(), directory_fd_, file.replaces.c_str()) != 0) {
    error = DosErrorFromErrno(errno);
  }
  if (error != dos_error::None) unlinkat(directory_fd_, file.temporary.c_str(), 0);
  file.temporary.clear();
  file.replaces.clear();
  return error;
}

std::uint16_t Dos::Close(FileHandle handle) {
  const int fd = FdOf(handle);
  if (fd < 0) return dos_error::InvalidHandle;
  const std::uint16_t error = Commit(handle);
  open_.erase(handle);
  if (close(fd) != 0 && errno != EINTR && error == dos_error::None) return DosErrorFromErrno(errno);
  return error;
}

void Dos::Discard(FileHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return;
  close(it->second.fd);
  if (!it->second.temporary.empty()) unlinkat(directory_fd_, it->second.temporary.c_str(), 0);
  open_.erase(it);
}

void Dos::CloseAll() {
  while (!open_.empty()) Discard(open_.begin()->first);
}

void Dos::Exit(int code) {
  throw ProgramExit{code & 0xFF};
}

}  // namespace pc
