// The command line's work without printing, shared by the stdio and the
// stream forms of Parse and Fail.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace cli {

// The error line and the hint that a wrong command line prints.
std::string FailText(const Program& program, std::string_view message);

// Reads argv, putting what it would print on standard output and standard
// error into out and err.
CommandLine ParseInto(const Program& program, int argc, char* const argv[], std::string& out,
                      std::string& err);

}  // namespace cli
