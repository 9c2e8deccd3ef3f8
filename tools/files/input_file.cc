#include "tools/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/files/file_descriptor.h"

namespace tools {
namespace {

// Opens a regular file for reading and learns its size. The open cannot block
// on a FIFO, and a terminal never becomes the tool's controlling one.
Input OpenRegular(const std::string& path, FileDescriptor& file) {
  Input input;
  file.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!file.IsOpen()) {
    input.error = SystemError("cannot open", path);
  } else if (::fstat(file.Get(), &status) != 0) {
    input.error = SystemError("cannot examine", path);
  } else if (!S_ISREG(status.st_mode)) {
    input.error = path + " is not a regular file";
  } else {
    input.file_size = static_cast<std::uint64_t>(status.st_size);
  }
  return input;
}

// Reads from offset to the end of the file into input.bytes; a file that
// shrinks meanwhile gives fewer bytes, one that grows no more than were asked.
void ReadFrom(int fd, const std::string& path, std::uint64_t offset, Input& input) {
  input.bytes.resize(static_cast<std::size_t>(input.file_size - offset));
  std::size_t done = 0;
  while (done < input.bytes.size()) {
    const ssize_t got = ::pread(fd, input.bytes.data() + done, input.bytes.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      input.error = SystemError("cannot read", path);
      return;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  input.bytes.resize(done);
}

}  // namespace

Input ReadInputFile(const std::string& path, std::uint64_t max_bytes) {
  FileDescriptor file;
  Input input = OpenRegular(path, file);
  if (!input.error.empty()) return input;
  if (input.file_size > max_bytes) {
    input.error = path + " is too large: " + std::to_string(input.file_size) + " bytes, at most " +
                  std::to_string(max_bytes) + " are read";
    return input;
  }
  ReadFrom(file.Get(), path, 0, input);
  return input;
}

Input ReadFileTail(const std::string& path, std::uint64_t tail_bytes) {
  FileDescriptor file;
  Input input = OpenRegular(path, file);
  if (!input.error.empty()) return input;
  ReadFrom(file.Get(), path, input.file_size - std::min(input.file_size, tail_bytes), input);
  return input;
}

}  // namespace tools
