#include "tools/sauce/tag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace sauce {
namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Closes the descriptor however the tagging ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ReadAll(int fd, const std::string& path, std::vector<std::uint8_t>& bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return SystemError("cannot examine", path);
  if (!S_ISREG(status.st_mode)) return path + " is not a regular file";
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SystemError("cannot read", path);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return "";
}

std::string WriteAll(int fd, const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::size_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return SystemError("cannot write", path);
    done += static_cast<std::size_t>(put);
  }
  return "";
}

}  // namespace

FileContents ReadWholeFile(const std::string& path) {
  FileContents contents;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    contents.error = SystemError("cannot open", path);
    return contents;
  }
  contents.error = ReadAll(file.get(), path, contents.bytes);
  return contents;
}

std::string TagFile(const std::string& path, Record record) {
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.get() < 0) return SystemError("cannot open", path);
  std::vector<std::uint8_t> bytes;
  if (std::string error = ReadAll(file.get(), path, bytes); !error.empty()) return error;

  std::size_t data_size = DataSizeWithoutTrailer(bytes);
  if (data_size > std::numeric_limits<std::uint32_t>::max()) {
    return path + " is too large for the 32-bit FileSize of a SAUCE record";
  }
  record.file_size = static_cast<std::uint32_t>(data_size);
  if (std::string error = CheckRecord(record); !error.empty()) return error;

  std::vector<std::uint8_t> trailer{EndOfFileMark};
  auto encoded = EncodeRecord(record);
  trailer.insert(trailer.end(), encoded.begin(), encoded.end());
  // The new trailer goes in before the file is cut, so no data is lost if the
  // write fails half way.
  if (std::string error = WriteAll(file.get(), path, trailer, data_size); !error.empty()) {
    return error;
  }
  if (::ftruncate(file.get(), static_cast<off_t>(data_size + trailer.size())) != 0) {
    return SystemError("cannot cut", path);
  }
  return "";
}

}  // namespace sauce
