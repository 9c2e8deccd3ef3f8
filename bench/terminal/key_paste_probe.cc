// The program the key benchmark pastes into, on the real terminal back end:
//   key_paste_probe <keys> : takes keystrokes until <keys> have come, then
//                            shows "PASTED" and ends
#include <cstdlib>
#include <string_view>

#include "platform/host.h"
#include "platform/terminal/run.h"

int main(int argc, char** argv) {
  const long wanted = argc > 1 ? std::atol(argv[1]) : 0;
  return pc::RunInTerminal([&] {
    pc::Machine& machine = pc::Current();
    long keys = 0;
    while (keys < wanted) {
      machine.Wait();
      while (machine.keyboard().Take()) ++keys;
    }
    for (const char c : std::string_view("PASTED")) machine.dos().WriteChar(c);
    machine.dos().Exit(0);
  });
}
