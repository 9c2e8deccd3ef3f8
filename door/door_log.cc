#include "door/door_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <ctime>

namespace door {
namespace {

int log_fd = -1;
bool use_syslog = false;
std::string log_peer = "unknown";

}  // namespace

void OpenDoorLog(const std::string& path) {
  if (path.empty()) {
    openlog("zolty-door", LOG_PID, LOG_DAEMON);
    use_syslog = true;
    return;
  }
  log_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (log_fd < 0) {
    openlog("zolty-door", LOG_PID, LOG_DAEMON);
    use_syslog = true;
    syslog(LOG_WARNING, "cannot open the log %s; logging here", path.c_str());
  }
}

void SetLogPeer(const std::string& peer) {
  log_peer = peer;
}

void LogLine(const std::string& text) {
  const std::string line = "session from " + log_peer + ": " + text;
  if (use_syslog || log_fd < 0) {
    syslog(LOG_INFO, "%s", line.c_str());
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // One write per line, so that the lines of many sessions never mix.
  const std::string whole =
      std::string(stamp) + " zolty-door[" + std::to_string(getpid()) + "]: " + line + "\n";
  [[maybe_unused]] const ssize_t wrote = write(log_fd, whole.data(), whole.size());
}

}  // namespace door
