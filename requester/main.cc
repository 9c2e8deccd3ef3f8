// zolty, the request machine.
#include "cli/program_line.h"
#include "platform/terminal/run.h"
#include "requester/requester.h"

namespace {

const cli::Program Zolty{
    .name = "zolty",
    .synopsis = {"[--help | --version]"},
    .summary = "Zolty's magical request machine, full screen in a terminal of at least 80x24.",
    .notes =
        "It reads no command line: any other arguments are ignored and the machine starts.\n"
        "\n"
        "Keys: \"*\" goes on to the next option of the menu, Enter takes the one on the\n"
        "screen, and a key ends a pause.\n"
        "\n"
        "To leave, press \"*\" until the menu shows Exit, then Enter. While you type an\n"
        "answer, Ctrl-C or Ctrl-Break (Ctrl+Alt+B in a terminal) stops the program,\n"
        "and a key then ends it.\n"
        "\n"
        "The request writes its ten answers to zolty.req in the current directory.\n"
        "\n"
        "See zolty(6).\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = cli::AnswerCommandLine(Zolty, argc, argv)) {
    return *answered;
  }
  return pc::RunInTerminal([] { requester::RunZolty(); });
}
