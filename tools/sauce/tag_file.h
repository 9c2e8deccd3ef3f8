// Tagging a file on disk with its SAUCE trailer, and reading it back.
#pragma once

#include <string>

#include "tools/sauce/record.h"

namespace sauce {

// The trailer at the end of a regular file, from its last MaxTrailerSize bytes
// only, however large the file; the error names the file.
Decoded ReadTrailer(const std::string& path);

// Ends the file with one 1Ah byte and the record, FileSize set to the size of
// the data. A trailer already there (its 1Ah byte, comment block and record)
// is replaced, never stacked. The tagged file is written beside the old one
// and renamed over it when complete, keeping its mode, so a tagged program
// stays executable and a failure leaves the old file whole. Returns "" or why
// the file was left as it was.
std::string TagFile(const std::string& path, Record record);

}  // namespace sauce
