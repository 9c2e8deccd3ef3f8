#include "door/session_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace door {

std::optional<Slot> TakeSlot(const std::string& work, long count) {
  for (long number = 0; number < count; ++number) {
    const std::string path = work + "/slot-" + std::to_string(number) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Slot{static_cast<int>(number), fd};
    close(fd);
  }
  return std::nullopt;
}

}  // namespace door
