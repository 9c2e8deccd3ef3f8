// zolty, the request machine.
#include "cli/command_line.h"
#include "platform/terminal/run.h"
#include "requester/requester.h"

int main(int argc, char** argv) {
  const cli::Program zolty{
      .name = "zolty",
      .synopsis = {"[OPTION]"},
      .summary = "Zolty's magical request machine, full screen in a terminal of at least 80x25.",
  };
  const cli::CommandLine line = cli::Parse(zolty, argc, argv);
  if (line.exit_status) return *line.exit_status;
  return pc::RunInTerminal([] { requester::RunZolty(); });
}
