// tormex: the application generator, run in the terminal.
#include "appgen/tormex.h"
#include "cli/command_line.h"
#include "platform/terminal/run.h"

int main(int argc, char** argv) {
  const cli::Program tormex{
      .name = "tormex",
      .synopsis = {"[OPTION]"},
      .summary = "The Tormex application generator, full screen in a terminal of at least 80x25.",
  };
  const cli::CommandLine line = cli::Parse(tormex, argc, argv);
  if (line.exit_status) return *line.exit_status;
  return pc::RunInTerminal([] { appgen::RunTormex(); });
}
