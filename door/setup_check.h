// zolty-door --check: what the installed set-up has and what it lacks, one
// line per item, for the administrator.
#pragma once

#include <ostream>
#include <string>

#include "door/settings.h"

namespace door {

struct CheckTarget {
  std::string config_path;  // the settings file the door reads
  std::string user;         // the door's system user
  std::string sshd = "/usr/sbin/sshd";
  std::string sshd_config;  // empty: the server's own
};

// Prints "ok" or "missing" lines; whether everything is in place.
bool CheckSetup(const CheckTarget& target, std::ostream& out);

}  // namespace door
