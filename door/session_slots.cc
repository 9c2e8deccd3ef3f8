#include "door/session_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "door/caller_environment.h"

namespace door {
namespace {

// A caller as its place's file holds it: "address port n".
constexpr std::size_t AddressMaxBytes = 64;

int OpenLock(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
}

std::string HolderAddress(int fd) {
  char text[AddressMaxBytes] = {};
  const ssize_t got = pread(fd, text, sizeof text, 0);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
}

}  // namespace

SlotTaken TakeSlot(const std::string& work, long count, const std::string& peer, long per_address) {
  SlotTaken taken;
  // One session at a time counts the places and takes its own, so that two
  // callers from one address never both see room for one.
  const int counting = OpenLock(work + "/places.lock");
  if (counting < 0 || flock(counting, LOCK_EX) != 0) {
    if (counting >= 0) close(counting);
    taken.refusal = SlotRefusal::Full;
    return taken;
  }
  const std::string held_as = peer.substr(0, AddressMaxBytes);
  const std::string address = CallerAddress(held_as);
  long same_address = 0;
  for (long number = 0; number < count; ++number) {
    const int fd = OpenLock(work + "/slot-" + std::to_string(number) + ".lock");
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      same_address += CallerAddress(HolderAddress(fd)) == address ? 1 : 0;
      close(fd);
    } else if (!taken.slot) {
      taken.slot = Slot{static_cast<int>(number), fd};
    } else {
      close(fd);
    }
  }
  if (taken.slot && same_address >= per_address) {
    close(taken.slot->lock_fd);
    taken.slot.reset();
    taken.refusal = SlotRefusal::AddressFull;
  } else if (!taken.slot) {
    taken.refusal = SlotRefusal::Full;
  } else {
    taken.previous_peer = HolderAddress(taken.slot->lock_fd);
    // A place whose caller cannot be written would not count against the address.
    if (ftruncate(taken.slot->lock_fd, 0) != 0 ||
        pwrite(taken.slot->lock_fd, held_as.data(), held_as.size(), 0) !=
            static_cast<ssize_t>(held_as.size())) {
      close(taken.slot->lock_fd);
      taken.slot.reset();
      taken.refusal = SlotRefusal::Full;
    }
  }
  close(counting);
  return taken;
}

SlotTaken TakeFreeSlot(const std::string& work, int number) {
  SlotTaken taken;
  const int fd = OpenLock(work + "/slot-" + std::to_string(number) + ".lock");
  if (fd < 0) return taken;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    taken.refusal = SlotRefusal::Full;
    return taken;
  }
  taken.slot = Slot{number, fd};
  taken.previous_peer = HolderAddress(fd);
  return taken;
}

}  // namespace door
