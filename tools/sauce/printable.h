// Bytes from a file shown on a terminal: every byte that is not part of a
// printable character in the output's encoding (the locale's LC_CTYPE) is
// written as \xNN, so that no control code (ESC, the C1 codes, in bytes or as
// UTF-8) reaches the terminal from a file.
#pragma once

#include <string>
#include <string_view>

namespace sauce {

// The bytes with each one that is not printable, or is one of the ASCII
// characters in also_escaped, written as \xNN.
std::string Printable(std::string_view bytes, std::string_view also_escaped = "");

// The bytes in double quotes, with quotes and backslashes escaped too.
std::string Quoted(std::string_view bytes);

}  // namespace sauce
