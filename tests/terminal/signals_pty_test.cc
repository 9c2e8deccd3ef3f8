// zolty and tormex for real, each in a pseudo-terminal of its own, sent
// every signal whose default is to end a process: each ends the program as
// SIGTERM does, with the terminal handed back and exit status 128 + the
// signal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::PtyProgram;

// One program started as a user starts it, in a folder of its own.
std::unique_ptr<PtyProgram> Start(const char* path) {
  testing_support::PtyProgramStart start;
  start.command = {path};
  return std::make_unique<PtyProgram>(start);
}

// Raw mode set, the first frame out and nothing more for a while.
bool Settled(const PtyProgram& run) {
  return !run.ModesAsBefore() && !run.received().empty() && run.QuietFor(300);
}

// Has it ended?
bool Ended(PtyProgram& run) {
  return run.ExitWithin(0).has_value();
}

// Does the cursor's row end in this text right before the cursor?
bool ShowsAtCursor(const PtyProgram& run, std::string_view text) {
  const terminal_test::EmulatedTerminal& terminal = run.terminal();
  const std::string row = terminal.RowText(terminal.CursorRow());
  const auto column = static_cast<std::size_t>(terminal.CursorColumn());
  return column >= text.size() && column <= row.size() &&
         row.compare(column - text.size(), text.size(), text) == 0;
}

// Is the line editor waiting right behind a question?
bool Asking(const PtyProgram& run) {
  return run.terminal().CursorVisible() && ShowsAtCursor(run, "? ");
}

// What the terminal shows, row by row.
std::string ScreenText(const PtyProgram& run) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += run.terminal().RowText(row) + "\n";
  return text;
}

// Pumps every run, taking what each has written without waiting on any,
// until each says done (or ten seconds have passed).
template <typename Done>
void PumpAll(std::vector<std::unique_ptr<PtyProgram>>& runs, Done done) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    bool all = true;
    for (auto& run : runs) {
      run->Pump(0);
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
  std::vector<std::unique_ptr<PtyProgram>> runs;
  for (const auto& program : programs) {
    for (std::size_t i = 0; i < signals.size(); ++i) runs.push_back(Start(program.path));
  }
  PumpAll(runs, Settled);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i]->Signal(signals[i % signals.size()].signal_number);
  }
  // Once ended, what each wrote last, the hand-back, is in.
  PumpAll(runs, Ended);

  for (std::size_t i = 0; i < runs.size(); ++i) {
    const EndingSignal& sent = signals[i % signals.size()];
    PtyProgram& run = *runs[i];
    const std::string how = std::string(programs[i / signals.size()].name) + " sent " + sent.name;
    const std::optional<int> status = run.ExitWithin(0);
    if (!status) {
      ADD_FAILURE() << how << ": still running";
      continue;
    }
    if (!WIFEXITED(*status)) {
      ADD_FAILURE() << how << ": died of signal " << WTERMSIG(*status);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(*status), 128 + sent.signal_number) << how;
    EXPECT_TRUE(run.ModesAsBefore()) << how << ": raw mode left on";
    EXPECT_FALSE(run.PasteLeftOn()) << how << ": paste mode left on";
    EXPECT_TRUE(run.terminal().CursorVisible()) << how << ": cursor left hidden";
    EXPECT_TRUE(run.terminal().PenIsDefault()) << how << ": colours not reset";
  }
}

// The kernel's SIGXFSZ at zolty's own write past the file size limit is
// that write's error: zolty says the disk is full and waits for its key, as
// on the PC, instead of ending on the signal (or dying of it).
TEST(SignalsInATerminal, AWritePastTheFileSizeLimitIsZoltysDiskFullError) {
  std::vector<std::unique_ptr<PtyProgram>> runs;
  {
    const testing_support::FileSizeLimit limit(50);  // zolty's, from its start
    runs.push_back(Start(ZOLTY_PATH));
  }
  PtyProgram& run = *runs.front();
  const auto pump_until = [&](const std::function<bool()>& done) {
    PumpAll(runs, [&](PtyProgram&) { return done(); });
    return done();
  };
  ASSERT_TRUE(pump_until([&] { return Settled(run); }));
  // The request, from the menu, whose waiting loops lose keys: Enter until it starts.
  for (int tries = 0; tries < 40 && ScreenText(run).find("jEW sELECTED") == std::string::npos;
       ++tries) {
    run.Send("\r");
    const auto a_moment = Clock::now() + std::chrono::milliseconds(250);
    pump_until([&] { return Clock::now() > a_moment; });
  }
  for (int question = 0; question < 10; ++question) {
    ASSERT_TRUE(pump_until([&] { return Asking(run) && Settled(run); }))
        << "question " << question << "\n"
        << ScreenText(run);
    run.Send("x");
    ASSERT_TRUE(pump_until([&] { return ShowsAtCursor(run, "? x"); })) << "question " << question;
    run.Send("\r");
  }
  ASSERT_TRUE(pump_until([&] {
    return ScreenText(run).find("Hit any key to return to system") != std::string::npos;
  })) << ScreenText(run);
  EXPECT_NE(ScreenText(run).find("Disk full in module ZOLTY"), std::string::npos);
  const auto a_while = Clock::now() + std::chrono::milliseconds(500);
  pump_until([&] { return Clock::now() > a_while; });
  ASSERT_FALSE(Ended(run)) << "ended on the write's own signal, status " << *run.ExitWithin(0);
  run.Send("k");
  ASSERT_TRUE(pump_until([&] { return Ended(run); })) << "still running";
  const int status = *run.ExitWithin(0);
  ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(run.ModesAsBefore()) << "raw mode left on";
  EXPECT_FALSE(run.PasteLeftOn()) << "paste mode left on";
  EXPECT_TRUE(run.terminal().CursorVisible()) << "cursor left hidden";
}

}  // namespace
