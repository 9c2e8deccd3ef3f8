// The door's log: one line per event, to a file of its own (the setting
// "log") or to the system log.
#pragma once

#include <string>

namespace door {

void OpenDoorLog(const std::string& path);
// Logs one line; the caller's address goes before it.
void LogLine(const std::string& text);
void SetLogPeer(const std::string& peer);

}  // namespace door
