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
  std::string previous_peer;  // who held the place last ("" for none)
};

// Takes a free place among count under work/ for the caller peer ("address
// port n"), unless the address already holds per_address places.
SlotTaken TakeSlot(const std::string& work, long count, const std::string& peer, long per_address);

// Takes place number if it is free, keeping its last caller's name in it.
SlotTaken TakeFreeSlot(const std::string& work, int number);

}  // namespace door
