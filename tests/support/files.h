// Files as the tests look at them: whole contents, and a full disk.
#pragma once

#include <sys/resource.h>

#include <string>

namespace testing_support {

// The whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The file descriptors this process has open now.
std::size_t OpenDescriptors();

// Files may grow to a few bytes only while it lives; writes past that come
// back short, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = nullptr;
};

}  // namespace testing_support
