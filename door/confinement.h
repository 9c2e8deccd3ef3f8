// zolty confined before it starts: no new privileges (so nothing it runs can
// gain any), and where the kernel has Landlock, its files confined to its
// session's folder (the system's programs, libraries and settings only to
// read), no network, and no way to trace or signal another session's
// processes. Where the kernel has no Landlock, the limits alone hold.
#pragma once

#include <string>

namespace door {

struct Confinement {
  int ruleset_fd = -1;  // -1: the kernel has no Landlock
  std::string summary;  // for the log
};

// Prepared in the door, before zolty's process is made.
Confinement PrepareConfinement(const std::string& directory, const std::string& zolty);

// In zolty's process between fork and exec (system calls only); whether
// it holds.
bool ConfineSelf(const Confinement& confinement);

void CloseConfinement(Confinement& confinement);

}  // namespace door
