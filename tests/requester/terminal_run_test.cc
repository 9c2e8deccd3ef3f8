// The real zolty in a pseudo-terminal, its output fed to a terminal
// emulator: the menu shows cell for cell what the scripted run shows, logo
// and all, and the request typed there writes the same zolty.req.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "requester/texts.h"
#include "tests/requester/zolty_run.h"
#include "tests/support/files.h"
#include "tests/support/pty_program.h"

namespace requester {
namespace {

using testing_support::PtyProgram;

// zolty started in a directory of its own, in an 80x25 pseudo-terminal,
// with the arguments given.
testing_support::PtyProgramStart Zolty(const std::vector<std::string>& arguments = {}) {
  testing_support::PtyProgramStart start;
  start.command = {ZOLTY_PATH};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  return start;
}

bool RowStartsWith(const PtyProgram& pty, int row, std::string_view text) {
  return pty.terminal().RowText(row - 1).starts_with(text);
}

// Is the line editor waiting right behind this question?
bool Asking(const PtyProgram& pty, std::string_view prompt) {
  const std::string question = std::string(prompt) + "? ";
  return pty.terminal().CursorVisible() &&
         RowStartsWith(pty, pty.terminal().CursorRow() + 1, question) &&
         pty.terminal().CursorColumn() == static_cast<int>(question.size());
}

std::string File(const PtyProgram& pty, std::string_view name) {
  return testing_support::ReadWholeFile(pty.Folder() + "/" + std::string(name));
}

TEST(ZoltyInATerminal, TheMenuShowsAsTheScriptedRunShowsIt) {
  ZoltyRun scripted;
  scripted.Snap(10);  // option 1 waiting for ever
  scripted.Go(11);
  const pc::Snapshot& menu = scripted.At(0);

  PtyProgram pty(Zolty());
  pty.PumpUntilShown(menu.cells, menu.cursor);
  EXPECT_EQ(pty.terminal().DifferenceFrom(menu.cells, menu.cursor), "");
  pty.Pump(1500);
  EXPECT_EQ(pty.terminal().DifferenceFrom(menu.cells, menu.cursor), "") << "and stays so";
}

// The program reads no command line: arguments other than --help or
// --version alone are ignored, and the menu comes up as without them.
TEST(ZoltyInATerminal, ArgumentsAreIgnoredAndTheMenuComesUp) {
  ZoltyRun scripted;
  scripted.Snap(10);
  scripted.Go(11);
  const pc::Snapshot& menu = scripted.At(0);

  PtyProgram pty(Zolty({"foo", "--help", "--colour"}));
  pty.PumpUntilShown(menu.cells, menu.cursor);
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

  PtyProgram pty(Zolty());
  ASSERT_TRUE(pty.PumpAtMost(10000, [&] { return RowStartsWith(pty, 15, "Hit Enter For..."); }));
  // An Enter that a "*" poll takes is lost: pressed again until one is taken.
  ASSERT_TRUE(
      pty.SendUntil("\r", [&] { return RowStartsWith(pty, 14, "jEW sELECTED aSCII rEQUEST"); }));
  for (const Answer& answer : Answers) {
    ASSERT_TRUE(pty.PumpAtMost(10000, [&] { return Asking(pty, answer.prompt); })) << answer.prompt;
    pty.Send(answer.typed + "\r");
  }
  ASSERT_TRUE(
      pty.PumpAtMost(10000, [&] { return RowStartsWith(pty, 18, std::string(PauseMark)); }));
  EXPECT_EQ(File(pty, "zolty.req"), expected) << "complete while the closing lines show";
  pty.Send(" ");
  const int status = pty.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(RowStartsWith(pty, 1, std::string(CreditLine)));
  EXPECT_EQ(File(pty, "zolty.req"), expected);
}

}  // namespace
}  // namespace requester
