// One command line for every tool: GNU long options through getopt_long,
// --help and --version for all, one usage format. The programs, which read
// no command line, answer only --help or --version alone (program_line.h)
// in the same format.
//
//   Usage: NAME SYNOPSIS
//   SUMMARY
//
//   Options:
//     --out=FOLDER  where the files go
//     --help        show this help and exit
//     --version     show the version and exit
//
// --help prints that on standard output and --version "NAME VERSION", both
// with exit status 0; a wrong command line prints one line saying what is
// wrong and "Try 'NAME --help'." on standard error, with exit status 2.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// The exit status of a wrong command line.
constexpr int UsageError = 2;

// The version of the programs and tools, as the build names it.
std::string_view Version();

struct Option {
  std::string_view name;      // the long name, without "--"
  std::string_view argument;  // the argument's name in the usage ("FILE"), or "" for a switch
  std::string_view help;      // one line for the usage
  char short_name = 0;        // a one-letter alias ("-o"), or 0 for none
};

struct Program {
  std::string_view name = {};
  std::vector<std::string_view> synopsis = {};  // one usage line each, after the name
  std::string_view summary = {};                // what the program does, in a line
  std::span<const Option> options = {};         // beside --help and --version
  std::size_t min_operands = 0;
  std::size_t max_operands = 0;  // Unlimited for any number
  std::string_view notes = {};   // paragraphs after the options, or none
  static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();
};

struct CommandLine {
  // Set when the program is to end at once with this exit status: 0 after
  // --help or --version, UsageError after a wrong command line.
  std::optional<int> exit_status;
  // The options given, in order: long name and argument ("" for a switch).
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;

  bool Has(std::string_view name) const;
  // The argument of the last use of the option, or fallback without one.
  std::string Value(std::string_view name, std::string_view fallback = "") const;
};

// Reads argv against the program's options, printing the help, the version
// or the error on the way.
CommandLine Parse(const Program& program, int argc, char* const argv[]);
CommandLine Parse(const Program& program, int argc, char* const argv[], std::ostream& out,
                  std::ostream& err);

// The help text of --help.
std::string UsageText(const Program& program);

// For a wrong command line found after Parse (a bad number, a missing
// command): the error line and the hint on err; returns UsageError.
int Fail(const Program& program, std::string_view message);
int Fail(const Program& program, std::string_view message, std::ostream& err);

}  // namespace cli
