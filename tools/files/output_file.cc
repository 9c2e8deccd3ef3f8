#include "tools/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "tools/files/file_descriptor.h"

namespace tools {
namespace {

constexpr mode_t NewFileMode = 0666;
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// The mode of a new file: everyone may read and write it, less the umask.
mode_t NewFileModeNow() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return NewFileMode & ~mask;
}

// The mode the new file takes, or why the name cannot be replaced.
std::string ModeFor(const std::string& path, mode_t& mode) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return SystemError("cannot examine", path);
    mode = NewFileModeNow();
    return "";
  }
  if (S_ISLNK(status.st_mode)) {
    mode = NewFileModeNow();
    return "";
  }
  if (!S_ISREG(status.st_mode)) return path + " is not a regular file";
  // A file nobody may write is read-only, for root too.
  if ((status.st_mode & AnyWriteBit) == 0 || ::access(path.c_str(), W_OK) != 0) {
    errno = EACCES;
    return SystemError("cannot write", path);
  }
  mode = status.st_mode & 07777;
  return "";
}

std::string TemporaryPattern(const std::string& path) {
  const std::filesystem::path name(path);
  const std::filesystem::path folder = name.has_parent_path() ? name.parent_path() : ".";
  return (folder / ("." + name.filename().string() + ".XXXXXX")).string();
}

}  // namespace

std::string ReplaceFile(const std::string& path, const ContentWriter& writer) {
  mode_t mode = 0;
  if (std::string error = ModeFor(path, mode); !error.empty()) return error;
  std::string temporary = TemporaryPattern(path);
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.IsOpen()) return SystemError("cannot create a temporary file for", path);
  std::string error;
  if (::fchmod(file.Get(), mode) != 0) error = SystemError("cannot set the mode of", path);
  if (error.empty()) error = writer(file.Get());
  if (error.empty() && ::fsync(file.Get()) != 0) error = SystemError("cannot write", path);
  if (!file.Close() && error.empty()) error = SystemError("cannot write", path);
  if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = SystemError("cannot replace", path);
  }
  if (!error.empty()) ::unlink(temporary.c_str());
  return error;
}

std::string ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return ReplaceFile(path, [&](int fd) { return WriteAll(fd, bytes, path); });
}

std::string ReplaceFile(const std::string& path, std::string_view text) {
  return ReplaceFile(path,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return SystemError("cannot write", path);
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return "";
}

void ReportFileSizeLimitAsError() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tools
