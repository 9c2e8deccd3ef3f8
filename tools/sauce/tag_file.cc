#include "tools/sauce/tag_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "tools/files/file_descriptor.h"
#include "tools/files/input_file.h"
#include "tools/files/output_file.h"

namespace sauce {
namespace {

// Copies the first bytes of the file at path onto the descriptor.
std::string CopyData(const std::string& path, std::uint64_t bytes, int to) {
  tools::FileDescriptor from(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!from.IsOpen()) return tools::SystemError("cannot open", path);
  std::vector<std::uint8_t> buffer(1 << 16);
  for (std::uint64_t done = 0; done < bytes;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - done));
    const ssize_t got = ::pread(from.Get(), buffer.data(), want, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return tools::SystemError("cannot read", path);
    if (got == 0) return path + " became shorter while it was tagged";
    if (std::string error =
            tools::WriteAll(to, {buffer.data(), static_cast<std::size_t>(got)}, path);
        !error.empty()) {
      return error;
    }
    done += static_cast<std::uint64_t>(got);
  }
  return "";
}

}  // namespace

Decoded ReadTrailer(const std::string& path) {
  const tools::Input tail = tools::ReadFileTail(path, MaxTrailerSize);
  if (!tail.error.empty()) return {std::nullopt, tail.error};
  Decoded decoded = DecodeTrailer(tail.bytes, tail.file_size - tail.bytes.size());
  if (!decoded.trailer) decoded.error = path + ": " + decoded.error;
  return decoded;
}

std::string TagFile(const std::string& path, Record record) {
  const tools::Input tail = tools::ReadFileTail(path, MaxTrailerSize);
  if (!tail.error.empty()) return tail.error;
  const std::uint64_t data_size =
      DataSizeWithoutTrailer(tail.bytes, tail.file_size - tail.bytes.size());
  if (data_size > std::numeric_limits<std::uint32_t>::max()) {
    return path + " is too large for the 32-bit FileSize of a SAUCE record";
  }
  record.file_size = static_cast<std::uint32_t>(data_size);
  if (std::string error = CheckRecord(record); !error.empty()) return error;

  std::vector<std::uint8_t> trailer{EndOfFileMark};
  const auto encoded = EncodeRecord(record);
  trailer.insert(trailer.end(), encoded.begin(), encoded.end());
  return tools::ReplaceFile(path, [&](int fd) {
    if (std::string error = CopyData(path, data_size, fd); !error.empty()) return error;
    return tools::WriteAll(fd, trailer, path);
  });
}

}  // namespace sauce
