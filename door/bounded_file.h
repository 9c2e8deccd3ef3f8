// Reading a small file of the spool or of a session's folder as the tools
// read their input: a regular file only, never through a symbolic link,
// never waiting on a pipe or a device, never more than a bound.
#pragma once

#include <cstddef>
#include <string>

namespace door {

struct FileRead {
  std::string bytes;
  std::string error;     // "" when read
  bool missing = false;  // there is no such file
};

// follow_links: for a file of the administrator's, such as the settings.
FileRead ReadBoundedFile(const std::string& path, std::size_t max_bytes, bool follow_links = false);

// Is path itself (not what a link there points to) a regular file?
bool IsRegularFile(const std::string& path);

}  // namespace door
