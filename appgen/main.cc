// tormex: the application generator, run in the terminal.
#include "appgen/tormex.h"
#include "platform/terminal/run.h"

int main() {
  return pc::RunInTerminal([] { appgen::RunTormex(); });
}
