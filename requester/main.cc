// zolty, the request machine.
#include "platform/terminal/run.h"
#include "requester/requester.h"

int main() {
  return pc::RunInTerminal([] { requester::RunZolty(); });
}
