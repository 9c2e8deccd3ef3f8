// zolty, the request machine, in the browser. The page learns who takes the
// requests, to offer zolty.req by mail beside its download.
#include <emscripten.h>

#include "platform/web/run.h"
#include "requester/mail_address.h"
#include "requester/requester.h"

namespace {

EM_JS(void, PageMailAddress, (const char* address, int size), {
  Module["pcMailAddress"](new TextDecoder().decode(HEAPU8.subarray(address, address + size)));
});

}  // namespace

int main() {
  PageMailAddress(requester::RequestMailAddress.data(),
                  static_cast<int>(requester::RequestMailAddress.size()));
  return pc::RunInBrowser([] { requester::RunZolty(); });
}
