// zolty and tormex for real, each in a pseudo-terminal of its own, sent
// every signal whose default is to end a process: each ends the program as
// SIGTERM does, with the terminal handed back and exit status 128 + the
// signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/terminal/vterm_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// One program started as a user starts it, in a folder of its own.
class ProgramInAPty {
 public:
  // file_size_limit: files may grow to that many bytes (0: no limit).
  explicit ProgramInAPty(const char* path, rlim_t file_size_limit = 0)
      : terminal_(25, 80, pc::ColourDepth::Palette256) {
    char pattern[] = "/tmp/signals_pty_XXXXXX";
    directory_ = mkdtemp(pattern);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    openpty(&master_, &slave, nullptr, nullptr, &size);
    tcgetattr(master_, &modes_before_);
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      login_tty(slave);
      if (chdir(directory_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (const char* name : {"COLORTERM", "TMUX", "KITTY_WINDOW_ID", "VTE_VERSION"}) {
        unsetenv(name);
      }
      setenv("ALSA_CONFIG_PATH", "/dev/null", 1);  // no sound card: ALSA knows no device
      if (file_size_limit > 0) {
        const rlimit limit{file_size_limit, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }
  ~ProgramInAPty() {
    if (!exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    std::filesystem::remove_all(directory_);
  }
  ProgramInAPty(const ProgramInAPty&) = delete;
  ProgramInAPty& operator=(const ProgramInAPty&) = delete;

  // Takes what the program has written, and answers its queries.
  void Pump() {
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0) return;
      char bytes[8192];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) return;
      received_.append(bytes, static_cast<std::size_t>(got));
      last_byte_ = Clock::now();
      terminal_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      const std::string answers = terminal_.TakeAnswers();
      if (!answers.empty()) {
        [[maybe_unused]] const ssize_t sent = write(master_, answers.data(), answers.size());
      }
    }
  }
  // Raw mode set, the first frame out and nothing more for a while.
  bool Settled() const {
    return !SameModes(Modes(), modes_before_) && !received_.empty() &&
           Clock::now() - last_byte_ > std::chrono::milliseconds(300);
  }
  // Has it ended? Its wait status then goes to status.
  bool Ended() {
    if (!exited_ && waitpid(child_, &status_, WNOHANG) == child_) exited_ = true;
    return exited_;
  }

  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }
  bool ModesAsBefore() const { return SameModes(Modes(), modes_before_); }
  bool PasteLeftOn() const {
    const std::size_t on = received_.rfind("\x1b[?2004h");
    const std::size_t off = received_.rfind("\x1b[?2004l");
    return on != std::string::npos && (off == std::string::npos || off < on);
  }
  void Send(std::string_view bytes) {
    [[maybe_unused]] const ssize_t sent = write(master_, bytes.data(), bytes.size());
  }
  const std::string& received() const { return received_; }
  // Is the line editor waiting right behind a question?
  bool Asking() const { return terminal_.CursorVisible() && ShowsAtCursor("? "); }
  // Does the cursor's row end in this text right before the cursor?
  bool ShowsAtCursor(std::string_view text) const {
    const std::string row = terminal_.RowText(terminal_.CursorRow());
    const auto column = static_cast<std::size_t>(terminal_.CursorColumn());
    return column >= text.size() && column <= row.size() &&
           row.compare(column - text.size(), text.size(), text) == 0;
  }
  // What the terminal shows, row by row.
  std::string ScreenText() const {
    std::string text;
    for (int row = 0; row < 25; ++row) text += terminal_.RowText(row) + "\n";
    return text;
  }
  bool CursorVisible() const { return terminal_.CursorVisible(); }
  bool PenIsDefault() const { return terminal_.PenIsDefault(); }
  pid_t pid() const { return child_; }
  int status() const { return status_; }

 private:
  terminal_test::EmulatedTerminal terminal_;
  std::string directory_;
  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int status_ = 0;
  termios modes_before_{};
  std::string received_;
  Clock::time_point last_byte_ = Clock::now();
};

// Pumps every run until each says done (or ten seconds have passed).
template <typename Done>
void PumpAll(std::vector<std::unique_ptr<ProgramInAPty>>& runs, Done done) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    bool all = true;
    for (auto& run : runs) {
      run->Pump();
      all = done(*run) && all;
    }
    if (all || Clock::now() > until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct EndingSignal {
  int signal_number;
  const char* name;
};

// Every signal whose default is to end the process without a core dump,
// and those that dump one but are limits and requests rather than faults.
std::vector<EndingSignal> EndingSignals() {
  return {{SIGTERM, "SIGTERM"},         {SIGHUP, "SIGHUP"},       {SIGQUIT, "SIGQUIT"},
          {SIGXCPU, "SIGXCPU"},         {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
          {SIGALRM, "SIGALRM"},         {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
          {SIGPOLL, "SIGPOLL"},         {SIGSTKFLT, "SIGSTKFLT"}, {SIGPWR, "SIGPWR"},
          {SIGPIPE, "SIGPIPE"},         {SIGXFSZ, "SIGXFSZ"},     {SIGRTMIN, "SIGRTMIN"},
          {SIGRTMIN + 5, "SIGRTMIN+5"}, {SIGRTMAX, "SIGRTMAX"}};
}

TEST(SignalsInATerminal, EverySignalThatEndsAProcessEndsEachProgramAsSigtermDoes) {
  const struct {
    const char* name;
    const char* path;
  } programs[] = {{"zolty", ZOLTY_PATH}, {"tormex", TORMEX_PATH}};
  const std::vector<EndingSignal> signals = EndingSignals();
  // All at once: each waits on its own terminal.
  std::vector<std::unique_ptr<ProgramInAPty>> runs;
  for (const auto& program : programs) {
    for (std::size_t i = 0; i < signals.size(); ++i) {
      runs.push_back(std::make_unique<ProgramInAPty>(program.path));
    }
  }
  PumpAll(runs, [](ProgramInAPty& run) { return run.Settled(); });
  for (std::size_t i = 0; i < runs.size(); ++i) {
    kill(runs[i]->pid(), signals[i % signals.size()].signal_number);
  }
  PumpAll(runs, [](ProgramInAPty& run) { return run.Ended(); });
  // What each wrote last, the hand-back, is in.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (auto& run : runs) run->Pump();

  for (std::size_t i = 0; i < runs.size(); ++i) {
    const EndingSignal& sent = signals[i % signals.size()];
    const ProgramInAPty& run = *runs[i];
    const std::string how = std::string(programs[i / signals.size()].name) + " sent " + sent.name;
    if (!runs[i]->Ended()) {
      ADD_FAILURE() << how << ": still running";
      continue;
    }
    if (!WIFEXITED(run.status())) {
      ADD_FAILURE() << how << ": died of signal " << WTERMSIG(run.status());
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(run.status()), 128 + sent.signal_number) << how;
    EXPECT_TRUE(run.ModesAsBefore()) << how << ": raw mode left on";
    EXPECT_FALSE(run.PasteLeftOn()) << how << ": paste mode left on";
    EXPECT_TRUE(run.CursorVisible()) << how << ": cursor left hidden";
    EXPECT_TRUE(run.PenIsDefault()) << how << ": colours not reset";
  }
}

// The kernel's SIGXFSZ at zolty's own write past the file size limit is
// that write's error: zolty says the disk is full and waits for its key, as
// on the PC, instead of ending on the signal (or dying of it).
TEST(SignalsInATerminal, AWritePastTheFileSizeLimitIsZoltysDiskFullError) {
  std::vector<std::unique_ptr<ProgramInAPty>> runs;
  runs.push_back(std::make_unique<ProgramInAPty>(ZOLTY_PATH, 50));
  ProgramInAPty& run = *runs.front();
  const auto pump_until = [&](const std::function<bool()>& done) {
    PumpAll(runs, [&](ProgramInAPty&) { return done(); });
    return done();
  };
  ASSERT_TRUE(pump_until([&] { return run.Settled(); }));
  // The request, from the menu, whose waiting loops lose keys: Enter until it starts.
  for (int tries = 0; tries < 40 && run.ScreenText().find("jEW sELECTED") == std::string::npos;
       ++tries) {
    run.Send("\r");
    const auto a_moment = Clock::now() + std::chrono::milliseconds(250);
    pump_until([&] { return Clock::now() > a_moment; });
  }
  for (int question = 0; question < 10; ++question) {
    ASSERT_TRUE(pump_until([&] { return run.Asking() && run.Settled(); }))
        << "question " << question << "\n"
        << run.ScreenText();
    run.Send("x");
    ASSERT_TRUE(pump_until([&] { return run.ShowsAtCursor("? x"); })) << "question " << question;
    run.Send("\r");
  }
  ASSERT_TRUE(pump_until([&] {
    return run.ScreenText().find("Hit any key to return to system") != std::string::npos;
  })) << run.ScreenText();
  EXPECT_NE(run.ScreenText().find("Disk full in module ZOLTY"), std::string::npos);
  const auto a_while = Clock::now() + std::chrono::milliseconds(500);
  pump_until([&] { return Clock::now() > a_while; });
  ASSERT_FALSE(run.Ended()) << "ended on the write's own signal, status " << run.status();
  run.Send("k");
  ASSERT_TRUE(pump_until([&] { return run.Ended(); })) << "still running";
  ASSERT_TRUE(WIFEXITED(run.status())) << "died of signal " << WTERMSIG(run.status());
  EXPECT_EQ(WEXITSTATUS(run.status()), 0);
  EXPECT_TRUE(run.ModesAsBefore()) << "raw mode left on";
  EXPECT_FALSE(run.PasteLeftOn()) << "paste mode left on";
  EXPECT_TRUE(run.CursorVisible()) << "cursor left hidden";
}

}  // namespace
