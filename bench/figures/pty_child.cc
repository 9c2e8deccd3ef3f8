#include "bench/figures/pty_child.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

PtyChild::PtyChild(const std::vector<std::string>& command,
                   const std::vector<std::string>& environment) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    for (const char* name : {"COLORTERM", "TMUX", "KITTY_WINDOW_ID", "VTE_VERSION"}) unsetenv(name);
    for (const std::string& pair : environment) putenv(const_cast<char*>(pair.c_str()));
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

PtyChild::~PtyChild() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

std::string PtyChild::ReadUntilQuiet(int quiet_ms) {
  std::string bytes;
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, quiet_ms) <= 0) return bytes;
    char buffer[8192];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    received_ += static_cast<std::size_t>(got);
  }
}

double PtyChild::MicrosecondsUntilBytes(std::size_t count, std::string_view query,
                                        std::string_view answer) {
  std::string bytes;
  bool answered = answer.empty();
  while (received_ < count) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    char buffer[8192];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    received_ += static_cast<std::size_t>(got);
    if (answered) continue;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.find(query) != std::string::npos) {
      Send(answer);
      answered = true;
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
}

double PtyChild::MicrosecondsUntil(std::string_view marker) {
  std::string bytes;
  while (bytes.find(marker) == std::string::npos) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, 2000) <= 0) break;
    char buffer[8192];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    received_ += static_cast<std::size_t>(got);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
}

double PtyChild::MicrosecondsUntilEnd() {
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) != pid_) ReadUntilQuiet(1);
  ended_ = true;
  return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
}

void PtyChild::Send(std::string_view bytes) {
  [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

void PtyChild::Drain(std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  while (Clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count()) + 1) > 0) {
      char buffer[8192];
      if (read(master_, buffer, sizeof buffer) <= 0) return;
    }
  }
}

namespace {

// A "Name:  value" line of a /proc status file, as a number.
long StatusField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

template <typename Each>
void ForEachThread(pid_t pid, Each each) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') each(tasks + "/" + entry->d_name);
  }
  closedir(dir);
}

}  // namespace

long PtyChild::PeakKb() const {
  return StatusField("/proc/" + std::to_string(pid_) + "/status", "VmHWM");
}

long PtyChild::VoluntarySwitches() const {
  long total = 0;
  ForEachThread(pid_, [&](const std::string& task) {
    total += StatusField(task + "/status", "voluntary_ctxt_switches");
  });
  return total;
}

long PtyChild::CpuNs() const {
  long total = 0;
  ForEachThread(pid_, [&](const std::string& task) {
    std::ifstream in(task + "/schedstat");
    long on_cpu_ns = 0;
    in >> on_cpu_ns;
    total += on_cpu_ns;
  });
  return total;
}

int PtyChild::Threads() const {
  int threads = 0;
  ForEachThread(pid_, [&](const std::string&) { ++threads; });
  return threads;
}

bool PtyChild::Maps(std::string_view library) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(library) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bench
