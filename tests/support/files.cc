#include "tests/support/files.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::size_t OpenDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // The test is the host here: a write past the limit comes back short, as
  // the programs' start-up has it, instead of killing the test.
  saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit tight = saved_;
  tight.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &tight);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, saved_signal_);
}

}  // namespace testing_support
