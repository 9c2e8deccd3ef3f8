// Parse and Fail printing to streams, for callers that collect the output.
// Apart from command_line.cc so that the programs, which print through
// stdio, do not link the streams.
#include <ostream>

#include "cli/command_line.h"
#include "cli/parse_into.h"

namespace cli {

int Fail(const Program& program, std::string_view message, std::ostream& err) {
  err << FailText(program, message);
  return UsageError;
}

CommandLine Parse(const Program& program, int argc, char* const argv[], std::ostream& out,
                  std::ostream& err) {
  std::string out_text, err_text;
  CommandLine line = ParseInto(program, argc, argv, out_text, err_text);
  out << out_text;
  err << err_text;
  return line;
}

}  // namespace cli
