// The command line of the two programs, which read none: only "--help" or
// "--version" given alone is answered; with any other arguments the program
// starts as it did on the PC and ignores them.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace cli {

// What the program answers to its command line before it starts: the help
// or the version for standard output, or nothing when it is to start.
std::optional<std::string> ProgramAnswer(const Program& program, int argc,
                                         const char* const argv[]);

// The same, printed on standard output: the exit status 0 after the help or
// the version, nothing when the program is to start.
std::optional<int> AnswerCommandLine(const Program& program, int argc, const char* const argv[]);

}  // namespace cli
