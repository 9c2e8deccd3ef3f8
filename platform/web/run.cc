#include "platform/web/run.h"

#include "platform/web/web_backend.h"

namespace pc {

int RunInBrowser(const std::function<void()>& program) {
  WebBackend backend;
  Machine machine(backend);
  return machine.Run(program);
}

}  // namespace pc
