// The terminal back end for real: the probe program in a pseudo-terminal,
// its output fed to a terminal emulator, what that shows compared cell by
// cell with the PC's video memory, and the terminal's modes checked after
// every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using terminal_test::EmulatedTerminal;
using Clock = std::chrono::steady_clock;

struct Report {
  std::vector<std::uint8_t> cells;
  pc::HardwareCursor cursor;
  int mode = 3;
  std::string note;
  std::string keys;
};

Report ReadReport(const std::string& path) {
  Report report;
  std::ifstream file(path, std::ios::binary);
  report.cells.resize(pc::ShownBytes);
  file.read(reinterpret_cast<char*>(report.cells.data()),
            static_cast<std::streamsize>(pc::ShownBytes));
  int visible = 0, shape = 0;
  file >> report.mode >> report.cursor.row >> report.cursor.column >> visible >> shape;
  report.cursor.visible = visible != 0;
  report.cursor.shape = static_cast<pc::CursorShape>(shape);
  file.ignore(1);
  std::getline(file, report.note);
  std::getline(file, report.keys);
  return report;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string ProbePath() {
  return PROBE_PATH;
}

// In the new session: the probe runs as the foreground job under a leader
// that stands in for the shell (so that job control stops it), and the
// leader ends as the probe ended.
[[noreturn]] void RunInSession(const std::string& scenario, const std::string& term,
                               const std::string& locale, int pid_pipe) {
  const std::string report = std::string(std::getenv("PROBE_REPORT"));
  const pid_t probe = fork();
  if (probe == 0) {
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    unsetenv("KITTY_WINDOW_ID");
    unsetenv("VTE_VERSION");
    // No sound card, whatever this machine has: the speaker is the terminal's bell.
    setenv("SDL_AUDIODRIVER", "none", 1);
    execl(ProbePath().c_str(), "terminal_probe", scenario.c_str(), report.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(probe, probe);
  [[maybe_unused]] const ssize_t sent = write(pid_pipe, &probe, sizeof probe);
  close(pid_pipe);
  signal(SIGHUP, SIG_IGN);
  int status = 0;
  while (waitpid(probe, &status, 0) != probe) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(128 + WTERMSIG(status));
}

// One run of the probe in a pseudo-terminal of its own.
class PtyRun {
 public:
  PtyRun(const std::string& scenario, const std::string& term, const std::string& locale,
         int rows = 25, int columns = 80)
      : terminal_(rows, columns,
                  term == "linux" ? pc::ColourDepth::Ansi8 : pc::ColourDepth::Palette256) {
    char directory[] = "/tmp/terminal_probe_XXXXXX";
    report_path_ = std::string(mkdtemp(directory)) + "/report";
    setenv("PROBE_REPORT", report_path_.c_str(), 1);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int pid_pipe[2];
    [[maybe_unused]] const int piped = pipe(pid_pipe);
    int slave = -1;
    openpty(&master_, &slave, nullptr, nullptr, &size);
    // The modes as the terminal starts, taken before the program can change them.
    tcgetattr(master_, &modes_before_);
    leader_ = fork();
    if (leader_ == 0) {
      close(master_);
      login_tty(slave);
      RunInSession(scenario, term, locale, pid_pipe[1]);
    }
    close(slave);
    close(pid_pipe[1]);
    [[maybe_unused]] const ssize_t got = read(pid_pipe[0], &pid_, sizeof pid_);
    close(pid_pipe[0]);
  }

  ~PtyRun() {
    if (leader_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    close(master_);
    std::remove(report_path_.c_str());
  }

  // Feeds the emulator with what the program writes (and the program with
  // the emulator's answers) for a while, or until done says so.
  void Pump(int milliseconds, const std::function<bool()>& done = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until && !(done && done())) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) > 0) {
        char bytes[8192];
        const ssize_t got = read(master_, bytes, sizeof bytes);
        if (got <= 0) return;  // the program has gone
        received_.append(bytes, static_cast<std::size_t>(got));
        terminal_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
        std::string answers = terminal_.TakeAnswers();
        if (!version_answer_.empty() && received_.find("\x1b[>0q") != std::string::npos) {
          answers += "\x1bP>|" + version_answer_ + "\x1b\\";
          version_answer_.clear();
        }
        if (!answers.empty()) Send(answers);
      }
    }
  }

  // Pumps until the screen shows what the report says (or ten seconds pass,
  // which only a heavily loaded machine needs).
  void PumpUntilShown(const Report& expected) {
    Pump(10000, [&] {
      return terminal_.DifferenceFrom(expected.cells, expected.cursor, expected.mode == 7) == "";
    });
  }

  // Pumps until nothing more has come for a while: the tail of a frame that
  // already shows (the cursor's shape, say) is in.
  void PumpUntilQuiet() {
    std::size_t seen = received_.size();
    auto last_change = Clock::now();
    Pump(10000, [&] {
      if (received_.size() != seen) {
        seen = received_.size();
        last_change = Clock::now();
      }
      return Clock::now() - last_change > std::chrono::milliseconds(300);
    });
  }

  // Pumps until the program has put the terminal in raw mode, so that what
  // is sent next reaches it as keys, not as a line the terminal echoes.
  void PumpUntilStarted() {
    Pump(10000, [&] { return !ModesAsBefore(); });
  }

  // Answers the version query as a terminal of this name would.
  void AnswerVersionAs(std::string name) { version_answer_ = std::move(name); }

  void Send(std::string_view bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  // Waits for the program to end; its wait status.
  int WaitForExit(int milliseconds = 15000) {
    int status = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until) {
      Pump(20);
      if (waitpid(leader_, &status, WNOHANG) == leader_) {
        exited_ = true;
        Pump(10000);  // what it wrote last, until the terminal reports it gone
        return status;
      }
    }
    return -1;
  }

  // The terminal's modes now, as stty -g would show them.
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }

  bool ModesAsBefore() const { return SameModes(Modes(), modes_before_); }
  EmulatedTerminal& terminal() { return terminal_; }
  Report TakeReport() const { return ReadReport(report_path_); }
  pid_t pid() const { return pid_; }
  // Is the probe stopped (by job control)?
  bool Stopped() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T';
  }
  int master() const { return master_; }
  std::string& received() { return received_; }

 private:
  EmulatedTerminal terminal_;
  std::string report_path_;
  int master_ = -1;
  pid_t pid_ = -1;     // the probe
  pid_t leader_ = -1;  // the session leader above it, as a shell would be
  bool exited_ = false;
  termios modes_before_{};
  std::string received_;
  std::string version_answer_;
};

// The report a draw scenario will write: every code in every attribute,
// the cursor at row 13, column 41.
Report DrawnScreen() {
  Report report;
  report.cells.resize(pc::ShownBytes);
  for (int index = 0; index < pc::ScreenColumns * pc::ScreenRows; ++index) {
    report.cells[2 * index] = static_cast<std::uint8_t>(index);
    report.cells[2 * index + 1] = static_cast<std::uint8_t>(index * 7 / 5);
  }
  report.cursor = {12, 40, true, pc::CursorShape::HalfBlock};
  return report;
}

void ExpectHandedBack(PtyRun& run, const char* how) {
  EXPECT_TRUE(run.ModesAsBefore()) << how << ": terminal modes not restored";
  EXPECT_TRUE(run.terminal().CursorVisible()) << how << ": cursor left hidden";
  EXPECT_TRUE(run.terminal().PenIsDefault()) << how << ": colours not reset";
}

TEST(TerminalPty, ShowsTheScreenExactlyUnderEachTerminalAndLocale) {
  const struct {
    const char* term;
    const char* locale;
  } rows[] = {
      {"xterm-256color", "C.UTF-8"}, {"xterm-256color", "C"}, {"linux", "C.UTF-8"}, {"linux", "C"}};
  for (const auto& row : rows) {
    const std::string name = std::string(row.term) + " " + row.locale;
    PtyRun run("draw", row.term, row.locale);
    const Report expected = DrawnScreen();
    run.PumpUntilShown(expected);
    EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "") << name;
    run.Send("\x1b");
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    const Report report = run.TakeReport();
    EXPECT_EQ(report.note, "end") << name;
    EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor), "") << name;
    ExpectHandedBack(run, name.c_str());
    EXPECT_EQ(run.terminal().CursorRow(), 12) << name;
    EXPECT_EQ(run.terminal().CursorColumn(), 40) << name;
  }
}

TEST(TerminalPty, KeysArriveAsPcKeystrokesAndEchoScrollsTheScreen) {
  PtyRun run("echo", "xterm-256color", "C.UTF-8");
  run.PumpUntilStarted();
  // Keys, a cursor key, an e acute, a paste, then enough lines to scroll.
  run.Send("a*\x1b[A\xc3\xa9\x03");
  run.Pump(100);
  run.Send("\x1b[200~x\ry\x1b[201~");
  run.Pump(100);
  for (int i = 0; i < 26; ++i) run.Send("z");
  run.Pump(200);
  run.Send("\x1b");  // alone: Esc once the wait for more is over
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Report report = run.TakeReport();
  std::string expected_keys = "61/1E 2A/09 00/48 82/00 03/2E 78/2D 0D/1C 79/15";
  for (int i = 0; i < 26; ++i) expected_keys += " 7A/2C";
  expected_keys += " 1B/01";
  EXPECT_EQ(report.keys, expected_keys);
  EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor), "");
  ExpectHandedBack(run, "echo");
}

TEST(TerminalPty, KittyKeyboardIsTurnedOnWhenOfferedAndOffAtTheEnd) {
  PtyRun run("echo", "xterm-256color", "C.UTF-8");
  run.PumpUntilStarted();
  run.Send("\x1b[?0u");  // the answer of a terminal that speaks the protocol
  run.Pump(10000, [&] { return run.received().find("\x1b[>13u") != std::string::npos; });
  EXPECT_NE(run.received().find("\x1b[>13u"), std::string::npos);
  run.Send("\x1b[57441u\x1b[97:65;2u\x1b[27u");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(run.TakeReport().keys, "41/1E 1B/01");
  const std::size_t pop = run.received().rfind("\x1b[<u");
  ASSERT_NE(pop, std::string::npos);
  EXPECT_GT(pop, run.received().find("\x1b[>13u"));
  ExpectHandedBack(run, "kitty");
}

TEST(TerminalPty, AnXtermThatNamesItselfIsDrawnIn256ColoursThoughTermSaysEight) {
  PtyRun run("draw", "xterm", "C.UTF-8");
  run.AnswerVersionAs("XTerm(379)");
  const Report expected = DrawnScreen();
  run.PumpUntilShown(expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  EXPECT_NE(run.received().find("38;5;"), std::string::npos);
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

TEST(TerminalPty, MonochromeScreen) {
  PtyRun run("mono", "xterm-256color", "C.UTF-8");
  run.PumpUntilStarted();
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
  const Report report = run.TakeReport();
  EXPECT_EQ(report.mode, 7);
  EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor, true), "");
  EXPECT_TRUE(run.terminal().Cell(3, 0).underline);
}

TEST(TerminalPty, ThreeBellsAreThreeBells) {
  PtyRun run("bells", "xterm-256color", "C.UTF-8");
  run.Pump(10000, [&] { return run.terminal().Bells() >= 3; });
  EXPECT_EQ(run.terminal().Bells(), 3);
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

TEST(TerminalPty, TerminationSignalsEndTheProgramAsItsEndWould) {
  const struct {
    int signal_number;
    int exit_code;
    const char* note;
  } rows[] = {{SIGTERM, 128 + SIGTERM, "shutdown"},
              {SIGHUP, 128 + SIGHUP, "shutdown"},
              {SIGINT, 5, "break"}};
  for (const auto& row : rows) {
    PtyRun run("wait", "xterm-256color", "C.UTF-8");
    run.PumpUntilShown(DrawnScreen());
    run.PumpUntilQuiet();
    run.received().clear();
    kill(run.pid(), row.signal_number);
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << row.note;
    EXPECT_EQ(WEXITSTATUS(status), row.exit_code) << strsignal(row.signal_number);
    EXPECT_EQ(run.TakeReport().note, row.note) << strsignal(row.signal_number);
    EXPECT_TRUE(run.ModesAsBefore()) << strsignal(row.signal_number);
    if (row.signal_number == SIGHUP) {
      EXPECT_EQ(run.received(), "") << "written after the hangup";
    } else {
      ExpectHandedBack(run, strsignal(row.signal_number));
    }
  }
}

TEST(TerminalPty, SuspendHandsTheTerminalBackAndResumeRepaints) {
  PtyRun run("wait", "xterm-256color", "C.UTF-8");
  const Report expected = DrawnScreen();
  run.PumpUntilShown(expected);
  kill(run.pid(), SIGTSTP);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until && !run.Stopped()) run.Pump(10);
  ASSERT_TRUE(run.Stopped());
  run.Pump(10000, [&] { return run.terminal().CursorVisible() && run.terminal().PenIsDefault(); });
  ExpectHandedBack(run, "while stopped");
  // Whatever the shell drew meanwhile is painted over.
  run.terminal().Feed("\x1b[H\x1b[2Jshell prompt$ ");
  // A key typed while stopped waits in the terminal's queue for the program.
  run.Send("q");
  kill(run.pid(), SIGCONT);
  run.PumpUntilShown(expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  EXPECT_FALSE(run.ModesAsBefore()) << "raw mode not entered again";
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
  ExpectHandedBack(run, "after the end");
  EXPECT_EQ(run.TakeReport().keys, "71/10 1B/01") << "the key typed while stopped was lost";
}

TEST(TerminalPty, ACrashHandsTheTerminalBackAndDiesOfTheSignal) {
  const struct {
    const char* scenario;
    int signal_number;  // 0: an exit with status 3
  } rows[] = {{"crash", SIGSEGV}, {"abort", SIGABRT}, {"exit", 0}};
  for (const auto& row : rows) {
    PtyRun run(row.scenario, "xterm-256color", "C.UTF-8");
    run.PumpUntilShown(DrawnScreen());
    run.Send("x");
    const int status = run.WaitForExit();
    if (row.signal_number != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << row.scenario;
      EXPECT_EQ(WTERMSIG(status), row.signal_number) << row.scenario;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << row.scenario;
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_EQ(run.TakeReport().note, row.scenario);
    ExpectHandedBack(run, row.scenario);
  }
}

TEST(TerminalPty, AFailureInsideTheProgramHandsTheTerminalBackThenSaysWhat) {
  PtyRun run("throw", "xterm-256color", "C.UTF-8");
  run.PumpUntilShown(DrawnScreen());
  run.Send("x");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ExpectHandedBack(run, "throw");
  const std::string message = "terminal_probe: the probe's disk controller is on fire\r\n";
  ASSERT_TRUE(run.received().ends_with(message)) << run.received().substr(run.received().size() - 80);
}

TEST(TerminalPty, AWritePastTheFileSizeLimitDoesNotKillTheProgram) {
  PtyRun run("draw", "xterm-256color", "C.UTF-8");
  run.PumpUntilShown(DrawnScreen());
  std::ifstream status("/proc/" + std::to_string(run.pid()) + "/status");
  std::string line;
  unsigned long long ignored = 0;
  while (std::getline(status, line)) {
    if (line.starts_with("SigIgn:")) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  EXPECT_NE(ignored & (1ULL << (SIGXFSZ - 1)), 0u) << "SIGXFSZ is not ignored";
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

TEST(TerminalPty, ASmallTerminalShowsANoticeUntilItIsResized) {
  PtyRun run("draw", "xterm-256color", "C.UTF-8", 20, 60);
  run.Pump(10000, [&] { return run.terminal().RowText(0, 60).find("80x25") != std::string::npos; });
  EXPECT_NE(run.terminal().RowText(0, 60).find("80x25"), std::string::npos)
      << run.terminal().RowText(0, 60);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  run.terminal().Resize(25, 80);
  ioctl(run.master(), TIOCSWINSZ, &size);
  const Report expected = DrawnScreen();
  run.PumpUntilShown(expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

TEST(TerminalPty, NotATerminalIsOneLineOnStandardError) {
  const std::string command =
      ProbePath() +
      " draw /dev/null </dev/null 2>&1 >/tmp/probe_out_$$ ; "
      "echo \"status=$?\"; wc -c </tmp/probe_out_$$; rm -f /tmp/probe_out_$$";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  EXPECT_EQ(output, "terminal_probe: standard input and output must be a terminal\nstatus=1\n0\n");
}

}  // namespace
