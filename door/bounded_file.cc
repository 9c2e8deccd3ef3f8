#include "door/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace door {

FileRead ReadBoundedFile(const std::string& path, std::size_t max_bytes, bool follow_links) {
  FileRead read;
  const int fd = open(
      path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    read.missing = errno == ENOENT;
    read.error = path + ": " + std::strerror(errno);
    return read;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    read.error = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    read.error = path + ": not a regular file";
  } else if (static_cast<std::size_t>(status.st_size) > max_bytes) {
    read.error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
  }
  // One byte more than the bound shows a file that grew meanwhile.
  char buffer[4096];
  while (read.error.empty()) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read.error = path + ": " + std::strerror(errno);
    if (got <= 0) break;
    read.bytes.append(buffer, static_cast<std::size_t>(got));
    if (read.bytes.size() > max_bytes)
      read.error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
  }
  close(fd);
  if (!read.error.empty()) read.bytes.clear();
  return read;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace door
