// The places of the door: one lock file per concurrent session, held while
// the session lasts; the kernel lets go of it however the session ends.
#pragma once

#include <optional>
#include <string>

namespace door {

struct Slot {
  int number = -1;
  int lock_fd = -1;
};

// Takes a free place among count under work/, if there is one.
std::optional<Slot> TakeSlot(const std::string& work, long count);

}  // namespace door
