#include "tests/support/pty_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// The descriptor of the leader's pipe to the test, on which it sends the
// program's process id.
constexpr int PidPipeFd = 3;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

volatile sig_atomic_t shell_command = 0;
void TakeShellCommand(int signal_number) {
  shell_command = signal_number;
}

// The leader as a job-control shell: it takes the terminal back when the
// program stops, and gives it back at "fg".
void RunJobShell(pid_t program, int& status) {
  signal(SIGTTOU, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = TakeShellCommand;  // no SA_RESTART: the wait returns
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);
  for (;;) {
    const pid_t got = waitpid(program, &status, WUNTRACED);
    if (got == program && WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
    } else if (got == program) {
      return;
    }
    if (shell_command == SIGUSR1) {
      tcsetpgrp(STDIN_FILENO, program);
      kill(-program, SIGCONT);
    } else if (shell_command == SIGUSR2) {
      kill(-program, SIGTERM);
      kill(-program, SIGCONT);
    }
    shell_command = 0;
  }
}

// The program, as the terminal's foreground job, in its folder.
[[noreturn]] void RunProgram(const PtyProgramStart& start, const std::string& folder) {
  close_range(PidPipeFd, ~0U, 0);
  signal(SIGTTOU, SIG_IGN);
  setpgid(0, 0);
  tcsetpgrp(STDIN_FILENO, getpid());
  signal(SIGTTOU, SIG_DFL);
  if (chdir(folder.c_str()) != 0) _exit(126);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const char* name : {"COLORTERM", "TMUX", "KITTY_WINDOW_ID", "VTE_VERSION"}) unsetenv(name);
  setenv("ALSA_CONFIG_PATH", "/dev/null", 1);  // ALSA then knows no sound card
  for (const auto& [name, value] : start.environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& word : start.command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// In the new session: the program runs under a leader that stands in for
// the shell (so that job control stops it), and the leader ends as the
// program ended.
[[noreturn]] void RunLeader(const PtyProgramStart& start, const std::string& folder) {
  const pid_t program = fork();
  if (program == 0) RunProgram(start, folder);
  setpgid(program, program);
  [[maybe_unused]] const ssize_t sent = write(PidPipeFd, &program, sizeof program);
  close(PidPipeFd);
  signal(SIGHUP, SIG_IGN);
  int status = 0;
  if (start.job_shell) {
    RunJobShell(program, status);
  } else {
    while (waitpid(program, &status, 0) != program) {
    }
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(128 + WTERMSIG(status));
}

}  // namespace

std::string LastBytesShown(const std::string& received, std::size_t count) {
  std::string shown;
  for (const char c : received.substr(received.size() - std::min(count, received.size()))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

PtyProgram::PtyProgram(const PtyProgramStart& start)
    : terminal_(start.rows, start.columns, start.depth) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pty_program_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no folder for the program in " << pattern;
    return;
  }
  folder_ = pattern;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.columns);
  int pid_pipe[2];
  int slave = -1;
  if (pipe(pid_pipe) != 0 || openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal for the program: " << std::strerror(errno);
    return;
  }
  // The modes as the terminal starts, taken before the program can change them.
  tcgetattr(master_, &modes_before_);
  leader_ = fork();
  if (leader_ == 0) {
    login_tty(slave);
    // Nothing of the test's stays open in the session but the pipe.
    dup2(pid_pipe[1], PidPipeFd);
    close_range(PidPipeFd + 1, ~0U, 0);
    RunLeader(start, folder_);
  }
  close(slave);
  close(pid_pipe[1]);
  if (read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  close(pid_pipe[0]);
}

PtyProgram::~PtyProgram() {
  if (leader_ > 0 && !exited_) {
    kill(pid_ > 0 ? pid_ : leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void PtyProgram::Pump(int milliseconds, const std::function<bool()>& done, CalledAt caller) {
  const Pumped pumped = PumpFor(milliseconds, done);
  if (!done || pumped == Pumped::Done) return;
  ADD_FAILURE_AT(caller.file, caller.line)
      << (pumped == Pumped::Gone ? "the program let go of the terminal before"
                                 : "stalled: after " + std::to_string(milliseconds) + " ms, not")
      << " what was waited for; the last bytes received: \"" << LastBytes() << "\"";
}

bool PtyProgram::PumpAtMost(int milliseconds, const std::function<bool()>& done) {
  return PumpFor(milliseconds, done) == Pumped::Done;
}

void PtyProgram::PumpUntilShown(const std::vector<std::uint8_t>& cells,
                                const pc::HardwareCursor& cursor, bool mono, CalledAt caller) {
  const auto difference = [&] { return terminal_.DifferenceFrom(cells, cursor, mono); };
  if (PumpAtMost(10000, [&] { return difference().empty(); })) return;
  ADD_FAILURE_AT(caller.file, caller.line)
      << "stalled: after 10000 ms the screen still differs: " << difference();
}

void PtyProgram::PumpUntilQuiet(CalledAt caller) {
  const auto from = Clock::now();
  Pump(
      10000,
      [&] { return Clock::now() - std::max(from, last_output_) > std::chrono::milliseconds(300); },
      caller);
}

void PtyProgram::PumpUntilStarted(CalledAt caller) {
  Pump(
      10000, [&] { return !ModesAsBefore(); }, caller);
}

bool PtyProgram::QuietFor(int milliseconds) const {
  return Clock::now() - last_output_ > std::chrono::milliseconds(milliseconds);
}

void PtyProgram::Send(std::string_view bytes) {
  [[maybe_unused]] const ssize_t sent = write(master_, bytes.data(), bytes.size());
}

bool PtyProgram::SendUntil(std::string_view bytes, const std::function<bool()>& done) {
  for (int presses = 0; presses < 10 && !done(); ++presses) {
    Send(bytes);
    PumpAtMost(1000, done);
  }
  return done();
}

void PtyProgram::Resize(int rows, int columns) {
  terminal_.Resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::Signal(int signal_number) const {
  if (pid_ > 0) kill(pid_, signal_number);
}

void PtyProgram::CloseTerminal() {
  close(master_);
  master_ = -1;
}

int PtyProgram::WaitForExit(int milliseconds, CalledAt caller) {
  if (const std::optional<int> status = ExitWithin(milliseconds, caller)) return *status;
  ADD_FAILURE_AT(caller.file, caller.line)
      << "stalled: the program had not ended after " << milliseconds
      << " ms; the last bytes received: \"" << LastBytes() << "\"";
  return -1;
}

std::optional<int> PtyProgram::ExitWithin(int milliseconds, CalledAt caller) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!exited_) {
    PumpFor(std::min(milliseconds, 20), nullptr);
    if (waitpid(leader_, &status_, WNOHANG) == leader_) {
      exited_ = true;
      // What it wrote last, until the terminal reports it gone.
      if (PumpFor(10000, nullptr) == Pumped::OutOfTime) {
        ADD_FAILURE_AT(caller.file, caller.line)
            << "stalled: the terminal was still open 10 s after the program ended";
      }
    } else if (Clock::now() >= until) {
      return std::nullopt;
    }
  }
  return status_;
}

termios PtyProgram::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

bool PtyProgram::ModesAsBefore() const {
  return SameModes(Modes(), modes_before_);
}

bool PtyProgram::PasteLeftOn() const {
  const std::size_t on = received_.rfind("\x1b[?2004h");
  const std::size_t off = received_.rfind("\x1b[?2004l");
  return on != std::string::npos && (off == std::string::npos || off < on);
}

std::string PtyProgram::LastBytes() const {
  return LastBytesShown(received_, 200);
}

// Pumps for a while, or until done says so or the program has let go of
// the terminal; what has already come is taken even when no time is given.
PtyProgram::Pumped PtyProgram::PumpFor(int milliseconds, const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (done && done()) return Pumped::Done;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    const int wait_ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, 10));
    if (master_ < 0) {  // the terminal is gone: only time passes
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
      return Pumped::Gone;
    }
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) > 0) {
      char bytes[8192];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) {  // the program has let go of the terminal
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        return done && done() ? Pumped::Done : Pumped::Gone;
      }
      received_.append(bytes, static_cast<std::size_t>(got));
      last_output_ = Clock::now();
      terminal_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      const std::string answers = terminal_.TakeAnswers();
      if (!answers.empty()) Send(answers);
      continue;
    }
    if (Clock::now() >= until) return Pumped::OutOfTime;
  }
}

}  // namespace testing_support
