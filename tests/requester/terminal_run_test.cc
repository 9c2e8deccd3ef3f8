// The real zolty in a pseudo-terminal, its output fed to a terminal
// emulator: the menu shows cell for cell what the scripted run shows, logo
// and all, and the request typed there writes the same zolty.req.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "requester/texts.h"
#include "tests/requester/zolty_run.h"
#include "tests/support/files.h"
#include "tests/terminal/vterm_screen.h"

namespace requester {
namespace {

using Clock = std::chrono::steady_clock;

// zolty started in a directory of its own, in an 80x25 pseudo-terminal,
// with the arguments given.
class ZoltyInAPty {
 public:
  explicit ZoltyInAPty(std::vector<std::string> arguments = {})
      : terminal_(25, 80, pc::ColourDepth::Palette256) {
    std::vector<char*> argv{const_cast<char*>("zolty")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char pattern[] = "/tmp/zolty_pty_XXXXXX";
    directory_ = mkdtemp(pattern);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      if (chdir(directory_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (const char* name : {"COLORTERM", "TMUX", "KITTY_WINDOW_ID", "VTE_VERSION"})
        unsetenv(name);
      // No sound card, whatever this machine has: the bell is the terminal's.
      setenv("ALSA_CONFIG_PATH", "/dev/null", 1);  // ALSA then knows no device
      execv(ZOLTY_PATH, argv.data());
      _exit(127);
    }
  }
  ~ZoltyInAPty() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    std::filesystem::remove_all(directory_);
  }
  ZoltyInAPty(const ZoltyInAPty&) = delete;
  ZoltyInAPty& operator=(const ZoltyInAPty&) = delete;

  // Feeds the emulator what zolty writes (and zolty the emulator's answers)
  // until done says so or the time is up; whether done said so.
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() >= until) return false;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      char bytes[8192];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) {
        // zolty has let go of the terminal.
        std::this_thread::sleep_until(
            std::min(until, Clock::now() + std::chrono::milliseconds(10)));
        return done();
      }
      terminal_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      const std::string answers = terminal_.TakeAnswers();
      if (!answers.empty()) Send(answers);
    }
    return true;
  }
  void Send(std::string_view bytes) {
    [[maybe_unused]] const ssize_t sent = write(master_, bytes.data(), bytes.size());
  }
  bool RowStartsWith(int row, std::string_view text) const {
    return terminal_.RowText(row - 1).starts_with(text);
  }
  // Is the line editor waiting right behind this question?
  bool Asking(std::string_view prompt) const {
    const std::string question = std::string(prompt) + "? ";
    return terminal_.CursorVisible() && RowStartsWith(terminal_.CursorRow() + 1, question) &&
           terminal_.CursorColumn() == static_cast<int>(question.size());
  }
  // zolty's exit status once it has ended and all it wrote is shown; -1 if
  // it has not ended in time.
  int WaitForExit() {
    const auto until = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) != child_) {
      if (Clock::now() >= until) return -1;
      PumpUntil([] { return false; }, 20);
    }
    exited_ = true;
    PumpUntil([] { return false; }, 200);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string File(std::string_view name) const {
    return testing_support::ReadWholeFile(directory_ + "/" + std::string(name));
  }
  terminal_test::EmulatedTerminal& terminal() { return terminal_; }

 private:
  terminal_test::EmulatedTerminal terminal_;
  std::string directory_;
  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
};

TEST(ZoltyInATerminal, TheMenuShowsAsTheScriptedRunShowsIt) {
  ZoltyRun scripted;
  scripted.Snap(10);  // option 1 waiting for ever
  scripted.Go(11);
  const pc::Snapshot& menu = scripted.At(0);

  ZoltyInAPty pty;
  pty.PumpUntil([&] { return pty.terminal().DifferenceFrom(menu.cells, menu.cursor).empty(); });
  EXPECT_EQ(pty.terminal().DifferenceFrom(menu.cells, menu.cursor), "");
  pty.PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(pty.terminal().DifferenceFrom(menu.cells, menu.cursor), "") << "and stays so";
}

// The program reads no command line: arguments other than --help or
// --version alone are ignored, and the menu comes up as without them.
TEST(ZoltyInATerminal, ArgumentsAreIgnoredAndTheMenuComesUp) {
  ZoltyRun scripted;
  scripted.Snap(10);
  scripted.Go(11);
  const pc::Snapshot& menu = scripted.At(0);

  ZoltyInAPty pty({"foo", "--help", "--colour"});
  EXPECT_TRUE(pty.PumpUntil(
      [&] { return pty.terminal().DifferenceFrom(menu.cells, menu.cursor).empty(); }));
  EXPECT_EQ(pty.terminal().DifferenceFrom(menu.cells, menu.cursor), "");
}

// One answer as the terminal sends it; "\x7f" is the terminal's Backspace
// and ESC [ D its Left key.
struct Answer {
  std::string_view prompt;
  std::string typed;
};

const Answer Answers[] = {
    {"What is jo alias", "  zolty  "},
    {"What is jo email address", "\"a, b\""},
    {"What should the ascii say", "one, two"},
    {"What should the ascii say",
     "thrx\x7f"
     "ee"},
    {"Pic, Logo, Or Menu", ""},
    {"Why is zolty so elite", std::string(70, 'w')},
    {"Why do you want a zolty ascii", "abc\x1b[D\x1b[DX"},
    {"Do you even know who zolty is", "yes"},
    {"How big is your penis", "huge"},
    {"How big is zolty's penis", "bigger"},
    {"oh yeah, what channels are you usually in", "#ascii"},
};

// The same keys for the scripted run, one answer a second from 5 s on.
void TypeScripted(ZoltyRun& run) {
  run.Type(1.5, "\r");  // taken by the Enter poll behind "STEAMY"
  std::int64_t at = pc::Seconds(5);
  for (const Answer& answer : Answers) {
    for (std::size_t i = 0; i < answer.typed.size(); ++i, at += pc::Ms(10)) {
      if (answer.typed.compare(i, 3, "\x1b[D") == 0) {
        run.backend.KeyAt(at, pc::Key::Left);
        i += 2;
      } else {
        const char c = answer.typed[i] == '\x7f' ? '\b' : answer.typed[i];
        run.backend.TypeAt(at, std::string_view(&c, 1));
      }
    }
    run.backend.TypeAt(at, "\r");
    at += pc::Seconds(1);
  }
  run.Type(30, " ");  // ends the long pause
}

TEST(ZoltyInATerminal, TheRequestTypedThereWritesTheSameFile) {
  ZoltyRun scripted;
  TypeScripted(scripted);
  scripted.Go(2000);
  ASSERT_EQ(scripted.exit_code, 0);
  const std::string expected = testing_support::ReadWholeFile(scripted.backend.PathOf("zolty.req"));
  ASSERT_NE(expected.find("should say         : three\r\n"), std::string::npos) << expected;

  ZoltyInAPty pty;
  ASSERT_TRUE(pty.PumpUntil([&] { return pty.RowStartsWith(15, "Hit Enter For..."); }));
  // An Enter that a "*" poll takes is lost: press it again until one is taken.
  const auto requesting = [&] { return pty.RowStartsWith(14, "jEW sELECTED aSCII rEQUEST"); };
  for (int tries = 0; tries < 10 && !requesting(); ++tries) {
    pty.Send("\r");
    pty.PumpUntil(requesting, 1000);
  }
  ASSERT_TRUE(requesting());
  for (const Answer& answer : Answers) {
    ASSERT_TRUE(pty.PumpUntil([&] { return pty.Asking(answer.prompt); })) << answer.prompt;
    pty.Send(answer.typed + "\r");
  }
  ASSERT_TRUE(pty.PumpUntil([&] { return pty.RowStartsWith(18, std::string(PauseMark)); }));
  EXPECT_EQ(pty.File("zolty.req"), expected) << "complete while the closing lines show";
  pty.Send(" ");
  EXPECT_EQ(pty.WaitForExit(), 0);
  EXPECT_TRUE(pty.RowStartsWith(1, std::string(CreditLine)));
  EXPECT_EQ(pty.File("zolty.req"), expected);
}

}  // namespace
}  // namespace requester
