// A file descriptor that is closed however the tool's work ends, and the one
// form of a failed system call's message.
#pragma once

#include <string>

namespace tools {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  void Reset(int fd);
  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Closes now and says whether the close went well (a late write error
  // shows here on some file systems).
  bool Close();

 private:
  int fd_ = -1;
};

// "WHAT PATH: REASON" with the reason of errno.
std::string SystemError(const std::string& what, const std::string& path);

}  // namespace tools
