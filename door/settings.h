// The door's settings: where the spool and the sessions' directories are,
// which zolty to run, and the limits of one session. Read from a small file
// of "name = value" lines; every setting has a default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace door {

constexpr const char* DefaultConfigPath = "/etc/zolty-door.conf";

struct Settings {
  std::string spool = "/var/spool/zolty-door";  // finished requests: tmp/, new/, done/
  std::string work = "/var/lib/zolty-door";     // the sessions' private directories and slots
  std::string zolty;                            // empty: beside this program, or in ../games
  std::string log;                              // a file to append to; empty: syslog
  std::int64_t sessions = 100;                  // sessions at once
  std::int64_t wall_time_s = 3600;              // one session's time, from its start
  std::int64_t cpu_time_s = 60;                 // zolty's processor time
  std::int64_t file_size_bytes = 65536;         // the largest file zolty may write
  std::int64_t processes = 0;                   // the door user's processes; 0: 4 per session + 16
  std::int64_t places_per_address = 3;          // sessions at once from one address
  std::int64_t idle_s = 600;                    // a session with no key this long ends
  std::int64_t memory_bytes = 256 << 20;        // zolty's address space
  std::string mail_to;                          // who gets each request by mail; empty: no mail
  std::string mail_from;                        // the mail's sender; empty: the door's user
  std::string sendmail = "/usr/sbin/sendmail -i -t";  // the mail system's command, no shell
  std::string lang = "C.UTF-8";                       // for callers who send no LANG
};

// The settings of a file, or what is wrong with it ("path line n: ...").
// A file that does not exist gives the defaults when missing_is_default.
struct SettingsRead {
  Settings settings;
  std::string error;
  bool file_found = false;
};
SettingsRead ReadSettings(const std::string& path, bool missing_is_default = true);

// The same from text, for the file's contents.
SettingsRead ParseSettings(const std::string& text, const std::string& origin);

// The zolty the door runs: the setting, or the one beside this program, or
// the one in the games folder beside its folder (/usr/bin, /usr/games).
std::string ZoltyPath(const Settings& settings);
// The process limit for the door's user as a whole.
std::int64_t ProcessLimit(const Settings& settings);

}  // namespace door
