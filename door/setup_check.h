// zolty-door --check: what the installed set-up has and what it lacks, one
// line per item, for the administrator.
#pragma once

#include <ostream>
#include <string>

#include "door/settings.h"

namespace door {

struct CheckTarget {
  std::string config_path;    // the settings file the door reads
  bool config_named = false;  // named on the command line: it must exist
  std::string user;           // the door's system user
  std::string sshd = "/usr/sbin/sshd";
  std::string sshd_config;  // empty: the server's own
};

enum class CheckResult { Ok, Lacking, NoConfig };

// Prints "ok" or "missing" lines; whether everything is in place, or the
// settings named do not exist.
CheckResult CheckSetup(const CheckTarget& target, std::ostream& out);

}  // namespace door
