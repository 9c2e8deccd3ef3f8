// The places of the door: one lock file per concurrent session, held while
// the session lasts; the kernel lets go of it however the session ends.
// Each place's file names the address of the caller holding it, so that no
// one address takes more than its share.
#pragma once

#include <optional>
#include <string>

namespace door {

struct Slot {
  int number = -1;
  int lock_fd = -1;
};

enum class SlotRefusal { None, Full, AddressFull };

struct SlotTaken {
  std::optional<Slot> slot;
  SlotRefusal refusal = SlotRefusal::None;
};

// Takes a free place among count under work/ for a caller from address,
// unless that address already holds per_address places.
SlotTaken TakeSlot(const std::string& work, long count, const std::string& address,
                   long per_address);

}  // namespace door
