// Tagging a file on disk with its SAUCE trailer, and reading it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sauce/record.h"

namespace sauce {

// A file's whole contents, or why it could not be read.
struct FileContents {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

// Reads every byte of a file.
FileContents ReadWholeFile(const std::string& path);

// Ends the file with one 1Ah byte and the record, FileSize set to the size of
// the data. A trailer already there (its 1Ah byte, comment block and record)
// is replaced, never stacked. The file keeps its inode and mode, so a tagged
// program stays executable. Returns "" or why the file was left as it was.
std::string TagFile(const std::string& path, Record record);

}  // namespace sauce
