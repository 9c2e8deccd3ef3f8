#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace pc {
namespace {

// What a signal means to the program.
enum class Meaning : std::uint8_t { End, Hangup, Break, Resize, Stop, Resume };

struct WatchedSignal {
  int signal_number;
  Meaning meaning;
  // The kernel also raises it at a write of ours (a pipe without a reader,
  // a file past the size limit): then it is that write's error, which the
  // write reports itself, and not an end.
  bool raised_by_own_write = false;
};

// Every signal the program listens to. Each whose default is to end the
// process ends the program as its own end would (its files closed, the
// terminal handed back), with exit status 128 + the signal; so does every
// real-time signal, which no part of the program uses. The faults that dump
// core are the crash hand-back's (CrashSignals).
constexpr WatchedSignal Watched[] = {
    {SIGTERM, Meaning::End},        // kill's own
    {SIGHUP, Meaning::Hangup},      // the terminal went away
    {SIGINT, Meaning::Break},       // Ctrl-Break
    {SIGWINCH, Meaning::Resize},    // the window's size changed
    {SIGTSTP, Meaning::Stop},       // suspended
    {SIGCONT, Meaning::Resume},     // continued
    {SIGQUIT, Meaning::End},        // a request to quit, not a fault: no core
    {SIGXCPU, Meaning::End},        // the CPU time limit reached
    {SIGUSR1, Meaning::End},        // the user's own: none of ours uses these
    {SIGUSR2, Meaning::End},        // the user's own
    {SIGALRM, Meaning::End},        // a timer
    {SIGVTALRM, Meaning::End},      // a timer of CPU time
    {SIGPROF, Meaning::End},        // a profiler's timer
    {SIGPOLL, Meaning::End},        // input or output possible
    {SIGSTKFLT, Meaning::End},      // the coprocessor's stack
    {SIGPWR, Meaning::End},         // the power failing
    {SIGPIPE, Meaning::End, true},  // also a write into a pipe without a reader
    {SIGXFSZ, Meaning::End, true},  // also a write past the file size limit
};
constexpr std::array<int, 7> CrashSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                             SIGABRT, SIGTRAP, SIGSYS};

constexpr int SignalCount = 65;  // 1 to 64, the real-time ones included

// Filled at installation, read by the handler.
volatile sig_atomic_t arrived[SignalCount];
bool ends[SignalCount];
bool own_write_error[SignalCount];
volatile sig_atomic_t first_termination = 0;
int pipe_fds[2] = {-1, -1};
struct sigaction previous[SignalCount];
bool installed[SignalCount];
struct sigaction previous_crash[CrashSignals.size()];

// What a crash restores, in static storage for the handler.
volatile sig_atomic_t crash_armed = 0;
volatile sig_atomic_t crash_silent = 0;
int crash_fd = -1;
termios crash_modes;
char crash_bytes[256];
std::size_t crash_length = 0;
alignas(16) char alternate_stack[64 * 1024];

// The kernel's signal at a failed write names the process itself as its
// sender, as kill(2) does; another process's kill names that one.
bool FromOwnWrite(const siginfo_t* info) {
  return info != nullptr && info->si_code == SI_USER && info->si_pid == getpid();
}

void OnSignal(int signal_number, siginfo_t* info, void* /*context*/) {
  if (own_write_error[signal_number] && FromOwnWrite(info)) return;
  const int saved_errno = errno;
  arrived[signal_number] = 1;
  if ((ends[signal_number] || signal_number == SIGHUP) && first_termination == 0) {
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

void Watch(int signal_number) {
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  installed[signal_number] = sigaction(signal_number, &action, &previous[signal_number]) == 0;
}

template <typename Each>
void ForEachWatched(Each each) {
  for (const WatchedSignal& watched : Watched) each(watched.signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    each(signal_number);
  }
}

}  // namespace

int InstallSignalHandlers() {
  if (pipe_fds[0] < 0) {
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    std::atexit(RestoreInHaste);
    for (const WatchedSignal& watched : Watched) {
      ends[watched.signal_number] = watched.meaning == Meaning::End;
      own_write_error[watched.signal_number] = watched.raised_by_own_write;
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
      ends[signal_number] = true;
    }
  }
  ForEachWatched(Watch);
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
  ForEachWatched([](int signal_number) {
    if (!installed[signal_number]) return;
    installed[signal_number] = false;
    const bool terminating =
        ends[signal_number] || signal_number == SIGHUP || signal_number == SIGINT;
    if (first_termination != 0 && terminating) {
      signal(signal_number, SIG_IGN);
    } else {
      sigaction(signal_number, &previous[signal_number], nullptr);
    }
  });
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
  for (int signal_number = 1; signal_number < SignalCount; ++signal_number) {
    if (ends[signal_number] && take(signal_number)) signals.terminate = true;
  }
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
