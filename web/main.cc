// Both programs in the browser, in one module: the page names the program
// to run as the first argument. For zolty the page also learns who takes
// the requests, to offer zolty.req by mail beside its download.
#include <emscripten.h>

#include <string_view>

#include "appgen/tormex.h"
#include "platform/web/run.h"
#include "requester/mail_address.h"
#include "requester/requester.h"

namespace {

EM_JS(void, PageMailAddress, (const char* address, int size), {
  Module["pcMailAddress"](new TextDecoder().decode(HEAPU8.subarray(address, address + size)));
});

struct Program {
  std::string_view name;
  void (*run)();
  std::string_view mail_address;  // who takes what it writes; empty: nobody
};

constexpr Program Programs[] = {
    {"zolty", requester::RunZolty, requester::RequestMailAddress},
    {"tormex", appgen::RunTormex, {}},
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view asked = argc > 1 ? argv[1] : "";
  for (const Program& program : Programs) {
    if (program.name != asked) continue;
    if (!program.mail_address.empty()) {
      PageMailAddress(program.mail_address.data(), static_cast<int>(program.mail_address.size()));
    }
    return pc::RunInBrowser(program.run);
  }
  return 2;  // no such program
}
