// tormex: the application generator, run in the terminal.
#include "appgen/tormex.h"
#include "cli/program_line.h"
#include "platform/terminal/run.h"

namespace {

const cli::Program Tormex{
    .name = "tormex",
    .synopsis = {"[--help | --version]"},
    .summary = "The Tormex application generator, full screen in a terminal of at least 80x24.",
    .notes =
        "It reads no command line: any other arguments are ignored and the generator\n"
        "starts.\n"
        "\n"
        "Keys: a key passes the title picture; Enter on the options screen opens the\n"
        "form, every other key beeps. Type each answer into its field and press Enter.\n"
        "To leave before the form, press Esc right after a beep on the options screen\n"
        "(Esc twice). Ctrl-Break (Ctrl+Alt+B in a terminal) ends the program with\n"
        "exit status 255, in the form too.\n"
        "\n"
        "The form writes its eight answers to tormex.app in the current directory.\n"
        "\n"
        "See tormex(6).\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = cli::AnswerCommandLine(Tormex, argc, argv)) {
    return *answered;
  }
  return pc::RunInTerminal([] { appgen::RunTormex(); });
}
