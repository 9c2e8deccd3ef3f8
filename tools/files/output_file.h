// Writing a tool's output as editors save a file: the new contents go to a
// temporary file beside the old one and take its place only when complete, so
// a full disk or a file-size limit never leaves a half-written or emptied file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// Writes what the writer puts on the descriptor of a temporary file in the
// same directory, then renames it over path. The new file keeps the old one's
// mode, or gets the usual mode of a new file; a symbolic link at path is
// replaced, never followed. A failure removes the temporary and leaves any old
// file as it was. An old file that is read-only, or a name that is not a
// regular file, is refused. The writer returns "" or why it failed; so does
// ReplaceFile, in one line naming the file.
using ContentWriter = std::function<std::string(int fd)>;
std::string ReplaceFile(const std::string& path, const ContentWriter& writer);
std::string ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);
std::string ReplaceFile(const std::string& path, std::string_view text);

// Writes every byte at the descriptor's position; "" or why, naming path.
std::string WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path);

// A write past the file-size limit (ulimit -f) then fails with "File too
// large", which the tool reports, instead of SIGXFSZ killing it half way.
void ReportFileSizeLimitAsError();

}  // namespace tools
