// Reading a tool's input files: only regular files, never more than the
// format can need, and never waiting on a pipe, a device or a directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A file's bytes (or its last bytes), or why they could not be read: one line
// that names the file.
struct Input {
  std::vector<std::uint8_t> bytes;
  std::uint64_t file_size = 0;  // the whole file's size in bytes
  std::string error;
};

// The whole file, refused when it is not a regular file or is larger than
// max_bytes.
Input ReadInputFile(const std::string& path, std::uint64_t max_bytes);

// The last tail_bytes of a regular file (all of a shorter one), however large
// the file is.
Input ReadFileTail(const std::string& path, std::uint64_t tail_bytes);

}  // namespace tools
