#include "door/door_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace door {
namespace {

constexpr const char* SystemLogSocket = "/dev/log";
constexpr const char* JournalSocket = "/run/systemd/journal/socket";

enum class Sink { File, SystemLog, Journal };

Sink sink = Sink::SystemLog;
int log_fd = -1;
std::string log_peer = "unknown";

// A datagram socket connected to path, or -1.
int ConnectDatagram(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
}

// Where the lines go when the place asked for cannot take them.
LogPlace Fallback(const std::string& fallback_folder, const std::string& problem) {
  if (const int probe = ConnectDatagram(SystemLogSocket); probe >= 0) {
    close(probe);
    openlog("zolty-door", LOG_PID, LOG_DAEMON);
    sink = Sink::SystemLog;
    return {"the system log (" + std::string(SystemLogSocket) + ")", problem};
  }
  if (log_fd = ConnectDatagram(JournalSocket); log_fd >= 0) {
    sink = Sink::Journal;
    return {"the system's journal (" + std::string(JournalSocket) + ")", problem};
  }
  const std::string last = fallback_folder + "/door.log";
  log_fd = OpenFile(last);
  sink = Sink::File;
  return {"the file " + last, problem};
}

}  // namespace

LogPlace OpenDoorLog(const std::string& path, const std::string& fallback_folder) {
  if (!path.empty()) {
    log_fd = OpenFile(path);
    if (log_fd >= 0) {
      sink = Sink::File;
      return {"the file " + path, ""};
    }
    const LogPlace place =
        Fallback(fallback_folder, "the log " + path + " cannot be opened: " + std::strerror(errno));
    LogLine(place.problem + "; logging here");
    return place;
  }
  if (const int probe = ConnectDatagram(SystemLogSocket); probe >= 0) {
    close(probe);
    openlog("zolty-door", LOG_PID, LOG_DAEMON);
    sink = Sink::SystemLog;
    return {"the system log (" + std::string(SystemLogSocket) + ")", ""};
  }
  const std::string problem = "no system log (" + std::string(SystemLogSocket) + ")";
  LogPlace place = Fallback(fallback_folder, problem);
  place.problem = problem;
  LogLine(problem + "; logging here");
  return place;
}

void SetLogPeer(const std::string& peer) {
  log_peer = peer;
}

void LogLine(const std::string& text) {
  const std::string line = "session from " + log_peer + ": " + text;
  if (sink == Sink::SystemLog) {
    syslog(LOG_INFO, "%s", line.c_str());
    return;
  }
  if (log_fd < 0) return;
  if (sink == Sink::Journal) {
    const std::string entry = "MESSAGE=" + line + "\nSYSLOG_IDENTIFIER=zolty-door\nPRIORITY=6\n";
    [[maybe_unused]] const ssize_t sent = send(log_fd, entry.data(), entry.size(), 0);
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
