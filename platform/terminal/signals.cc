#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace pc {
namespace {

constexpr std::array<int, 6> WatchedSignals = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 8> CrashSignals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                             SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

volatile sig_atomic_t arrived[65];
volatile sig_atomic_t first_termination = 0;
int pipe_fds[2] = {-1, -1};
struct sigaction previous_watched[WatchedSignals.size()];
struct sigaction previous_crash[CrashSignals.size()];

// What a crash restores, in static storage for the handler.
volatile sig_atomic_t crash_armed = 0;
volatile sig_atomic_t crash_silent = 0;
int crash_fd = -1;
termios crash_modes;
char crash_bytes[256];
std::size_t crash_length = 0;
alignas(16) char alternate_stack[64 * 1024];

void OnSignal(int signal_number) {
  const int saved_errno = errno;
  arrived[signal_number] = 1;
  if ((signal_number == SIGTERM || signal_number == SIGHUP) && first_termination == 0) {
    first_termination = signal_number;
  }
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(pipe_fds[1], &byte, 1);
  errno = saved_errno;
}

// Hands the terminal back if nobody else has: for a crash, or an exit from
// deep inside (a library giving up).
void RestoreInHaste() {
  if (crash_armed != 0) {
    crash_armed = 0;
    if (crash_silent == 0) {
      std::size_t done = 0;
      while (done < crash_length) {
        const ssize_t n = write(crash_fd, crash_bytes + done, crash_length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
    tcsetattr(crash_fd, TCSANOW, &crash_modes);
  }
}

void OnCrash(int signal_number) {
  RestoreInHaste();
  // The handler was reset to the default when it was entered: die of the signal.
  raise(signal_number);
}

}  // namespace

int InstallSignalHandlers() {
  if (pipe_fds[0] < 0) {
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    std::atexit(RestoreInHaste);
  }
  for (std::size_t i = 0; i < WatchedSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(WatchedSignals[i], &action, &previous_watched[i]);
  }
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigaction(CrashSignals[i], &action, &previous_crash[i]);
  }
  return pipe_fds[0];
}

void RemoveSignalHandlers() {
  for (std::size_t i = 0; i < WatchedSignals.size(); ++i) {
    const int signal_number = WatchedSignals[i];
    const bool terminating =
        signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGINT;
    if (first_termination != 0 && terminating) {
      signal(signal_number, SIG_IGN);
    } else {
      sigaction(signal_number, &previous_watched[i], nullptr);
    }
  }
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    sigaction(CrashSignals[i], &previous_crash[i], nullptr);
  }
}

int FirstTerminationSignal() {
  return first_termination;
}

SignalsArrived TakeSignals() {
  char drain[64];
  while (read(pipe_fds[0], drain, sizeof drain) > 0) {
  }
  const auto take = [](int signal_number) {
    const bool was = arrived[signal_number] != 0;
    arrived[signal_number] = 0;
    return was;
  };
  SignalsArrived signals;
  signals.terminate = take(SIGTERM);
  signals.hangup = take(SIGHUP);
  signals.interrupt = take(SIGINT);
  signals.resize = take(SIGWINCH);
  signals.stop = take(SIGTSTP);
  signals.resume = take(SIGCONT);
  return signals;
}

void SetCrashRestore(int fd, const termios& modes, std::string_view bytes) {
  crash_armed = 0;
  crash_fd = fd;
  crash_modes = modes;
  crash_length = std::min(bytes.size(), sizeof crash_bytes);
  std::copy_n(bytes.data(), crash_length, crash_bytes);
  crash_armed = 1;
}

void SetCrashRestoreSilent() {
  crash_silent = 1;
}

void ClearCrashRestore() {
  crash_armed = 0;
}

void StopProcess() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &action, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace pc
