// tormex, the application generator, in the browser.
#include "appgen/tormex.h"
#include "platform/web/run.h"

int main() {
  return pc::RunInBrowser([] { appgen::RunTormex(); });
}
