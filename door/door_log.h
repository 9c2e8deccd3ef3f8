// The door's log: one line per event, to a file of its own (the setting
// "log") or to the system log. Where neither can be written, the lines go to
// the system's journal, or at last to a file in the sessions' folder, never
// to the door's standard error, which is the caller's terminal.
#pragma once

#include <string>

namespace door {

// Where the lines go, for --check and for the log's own first line.
struct LogPlace {
  std::string where;    // "the file /var/log/zolty-door.log", "the system log (/dev/log)", ...
  std::string problem;  // why the place asked for cannot be used, or ""
};

// Opens the log the settings ask for (path; empty: the system log), with
// fallback_folder for the last resort.
LogPlace OpenDoorLog(const std::string& path, const std::string& fallback_folder);
// Logs one line; the caller's address goes before it.
void LogLine(const std::string& text);
void SetLogPeer(const std::string& peer);

}  // namespace door
