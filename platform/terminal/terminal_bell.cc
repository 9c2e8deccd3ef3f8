#include "platform/terminal/terminal_bell.h"

namespace pc {

std::int64_t TerminalBell::NextDueNs() const {
  return queued_ == 0 ? NoDeadline : last_rung_ns_ + BellPaceNs;
}

bool TerminalBell::TakeDue(std::int64_t now_ns) {
  if (queued_ == 0 || now_ns < last_rung_ns_ + BellPaceNs) return false;
  --queued_;
  last_rung_ns_ = now_ns;
  return true;
}

}  // namespace pc
