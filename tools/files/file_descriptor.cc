#include "tools/files/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

FileDescriptor::~FileDescriptor() {
  Close();
}

void FileDescriptor::Reset(int fd) {
  Close();
  fd_ = fd;
}

bool FileDescriptor::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace tools
