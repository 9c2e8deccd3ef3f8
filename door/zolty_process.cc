#include "door/zolty_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <vector>

#include "door/caller_environment.h"
#include "door/confinement.h"
#include "door/door_log.h"

namespace door {
namespace {

using Clock = std::chrono::steady_clock;

// How long zolty may take to end after it was told to.
constexpr auto EndGrace = std::chrono::seconds(3);

struct Limit {
  int resource;
  rlim_t soft;
  rlim_t hard;
};

sigset_t HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGCHLD, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTTOU, SIGTTIN, SIGIO})
    sigaddset(&held, signal);
  return held;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartZolty(const std::string& zolty, const std::string& directory,
                             char* const* argv, char* const* envp, const std::vector<Limit>& limits,
                             const Confinement& confinement, pid_t door, const sigset_t& before,
                             int report_fd) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != door) _exit(126);
  tcsetpgrp(STDIN_FILENO, getpid());
  if (chdir(directory.c_str()) != 0) _exit(126);
  for (const Limit& limit : limits) {
    const rlimit value{limit.soft, limit.hard};
    setrlimit(limit.resource, &value);
  }
  if (!ConfineSelf(confinement)) {
    const int error = errno;
    [[maybe_unused]] const ssize_t wrote = write(report_fd, &error, sizeof error);
    _exit(126);
  }
  signal(SIGPIPE, SIG_DFL);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // The report pipe stays open, to be closed by a successful exec.
  if (report_fd != 3 && (dup2(report_fd, 3) < 0 || fcntl(3, F_SETFD, FD_CLOEXEC) < 0)) _exit(126);
  close_range(4, ~0U, 0);
  execve(zolty.c_str(), argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t wrote = write(3, &error, sizeof error);
  _exit(127);
}

timespec Until(Clock::time_point deadline) {
  const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

ZoltyOutcome RunZoltyProcess(const Settings& settings, const std::string& directory) {
  const sigset_t held = HeldSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  signal(SIGPIPE, SIG_IGN);
  // zolty's own children, should it ever have any, come to the door to be ended.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const std::string zolty = ZoltyPath(settings);
  std::vector<std::string> environment =
      ZoltyEnvironment(directory, settings.lang, settings.mail_to);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string name = "zolty";
  char* argv[] = {name.data(), nullptr};
  const auto file_size = static_cast<rlim_t>(settings.file_size_bytes);
  const auto cpu = static_cast<rlim_t>(settings.cpu_time_s);
  const auto processes = static_cast<rlim_t>(ProcessLimit(settings));
  const auto memory = static_cast<rlim_t>(settings.memory_bytes);
  const std::vector<Limit> limits = {
      {RLIMIT_FSIZE, file_size, file_size},
      {RLIMIT_CPU, cpu, cpu + 5},
      {RLIMIT_NPROC, processes, processes},
      {RLIMIT_CORE, 0, 0},
      {RLIMIT_NOFILE, 64, 64},
      {RLIMIT_AS, memory, memory},
  };
  Confinement confinement = PrepareConfinement(directory, zolty);

  // The terminal tells the door of every key that arrives for zolty.
  fcntl(STDIN_FILENO, F_SETOWN, getpid());
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_ASYNC);

  ZoltyOutcome outcome;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    outcome.start_error = errno;
    CloseConfinement(confinement);
    return outcome;
  }
  const pid_t door = getpid();
  const pid_t child = fork();
  if (child == 0)
    StartZolty(zolty, directory, argv, envp.data(), limits, confinement, door, before, report[1]);
  close(report[1]);
  CloseConfinement(confinement);
  if (child < 0) {
    outcome.start_error = errno;
    close(report[0]);
    return outcome;
  }
  // Nothing comes through the pipe when zolty's program is running.
  int exec_error = 0;
  while (read(report[0], &exec_error, sizeof exec_error) < 0 && errno == EINTR) {
  }
  close(report[0]);
  outcome.start_error = exec_error;
  if (exec_error == 0) LogLine("zolty started with " + confinement.summary);
  setpgid(child, child);
  tcsetpgrp(STDIN_FILENO, child);

  const auto wall_end = Clock::now() + std::chrono::seconds(settings.wall_time_s);
  const auto idle = std::chrono::seconds(settings.idle_s);
  auto last_key = Clock::now();
  auto deadline = std::min(wall_end, last_key + idle);
  bool told_to_end = false;
  bool killed = false;
  const auto tell = [&](ZoltyEnd why, int signal) {
    if (told_to_end) return;
    outcome.end = why;
    told_to_end = true;
    kill(-child, signal);
    deadline = Clock::now() + EndGrace;
  };
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      outcome.status = status;
      break;
    }
    const timespec wait = Until(deadline);
    siginfo_t info{};
    const int arrived = killed ? sigwaitinfo(&held, &info) : sigtimedwait(&held, &info, &wait);
    if (arrived == SIGIO) {
      last_key = Clock::now();
      if (!told_to_end) deadline = std::min(wall_end, last_key + idle);
    } else if (arrived == SIGHUP) {
      tell(ZoltyEnd::Hangup, SIGHUP);
    } else if (arrived == SIGTERM || arrived == SIGINT || arrived == SIGQUIT) {
      tell(ZoltyEnd::Stopped, SIGTERM);
    } else if (arrived < 0 && errno == EAGAIN) {
      if (!told_to_end) {
        // The terminal is still there: zolty ends as its own end would.
        tell(Clock::now() >= wall_end ? ZoltyEnd::TimeLimit : ZoltyEnd::Idle, SIGTERM);
      } else {
        kill(-child, SIGKILL);
        killed = true;
      }
    }
  }
  // zolty may have taken the hangup or the stop before the door took its own
  // (or the door, under a shell, gets none): zolty's end or the door's
  // signal still pending tells.
  sigset_t pending;
  sigpending(&pending);
  const auto ended_by = [&](int signal) {
    return sigismember(&pending, signal) ||
           (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 128 + signal) ||
           (WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal);
  };
  if (outcome.end == ZoltyEnd::Ended) {
    if (ended_by(SIGHUP)) {
      outcome.end = ZoltyEnd::Hangup;
    } else if (ended_by(SIGTERM) || ended_by(SIGINT) || ended_by(SIGQUIT)) {
      outcome.end = ZoltyEnd::Stopped;
    }
  }
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) & ~O_ASYNC);
  // Whatever is left of zolty's process group goes with it.
  kill(-child, SIGKILL);
  const auto reap_until = Clock::now() + std::chrono::seconds(1);
  while (waitpid(-1, nullptr, WNOHANG) >= 0 && Clock::now() < reap_until) usleep(1000);
  // The terminal is the door's again (refused harmlessly after a hangup).
  tcsetpgrp(STDIN_FILENO, getpgrp());
  return outcome;
}

}  // namespace door
