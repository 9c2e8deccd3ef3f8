// zolty as the door runs it: a process group of its own in the foreground of
// the caller's terminal, in the session's directory, within the limits; and
// the wait for its end, which a hangup, a stop of the server or the time
// limit cut short. Nothing of it outlives the wait.
#pragma once

#include <string>

#include "door/settings.h"

namespace door {

enum class ZoltyEnd {
  Ended,      // zolty ended by itself
  Hangup,     // the caller went away
  Stopped,    // the server ended the session
  TimeLimit,  // the session was over its time
  Idle,       // no key came for the idle time
};

struct ZoltyOutcome {
  ZoltyEnd end = ZoltyEnd::Ended;
  int status = 0;       // zolty's wait status
  int start_error = 0;  // why zolty could not be started (an errno), or 0
};

// Starts zolty in directory and waits for it; signals are held for the
// door's own handling from here on. Each key the caller sends restarts the
// idle time.
ZoltyOutcome RunZoltyProcess(const Settings& settings, const std::string& directory);

// The wait status as a log would say it: "exit status 0", "signal 9".
std::string StatusText(int status);

}  // namespace door
