// zolty, the request machine, in the browser.
#include "platform/web/run.h"
#include "requester/requester.h"

int main() {
  return pc::RunInBrowser([] { requester::RunZolty(); });
}
