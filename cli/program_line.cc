/*
 * Matches a lone argument against two fixed words and builds the reply as text; AnswerCommandLine
 * prints that text and turns it into exit status 0, while no reply lets the program start.
 */
#include "cli/program_line.h"

#include <cstdio>
#include <string_view>

namespace cli {

std::optional<std::string> ProgramAnswer(const Program& program, int argc,
                                         const char* const argv[]) {
  // argv[0] is the program's name, so "--help" alone makes argc 2; "--help x" makes it 3 and gets
  // no answer.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help") return UsageText(program);
  if (word == "--version") return std::string(program.name) + ' ' + std::string(Version()) + '\n';
  return std::nullopt;
}

std::optional<int> AnswerCommandLine(const Program& program, int argc, const char* const argv[]) {
  const std::optional<std::string> answer = ProgramAnswer(program, argc, argv);
  if (!answer) return std::nullopt;
  // Through stdio, so that a program that starts never sets up the streams.
  std::fwrite(answer->data(), 1, answer->size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace cli
