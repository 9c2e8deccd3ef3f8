#include <gtest/gtest.h>

#include <string>

#include "console/key_labels.h"
#include "tests/console/line_run.h"

namespace console {
namespace {

using pc::Key;

TEST(AskLine, TwoTextsGetRedoFromStartAndTheQuestionAgain) {
  LineRun run;
  run.backend.TypeAtNextWait("ab, cd\r");
  run.backend.TypeAtNextWait("\"ab, cd\"\r");
  run.Ask("What is jo alias");
  EXPECT_EQ(run.Row(14), "What is jo alias? ab, cd");
  EXPECT_EQ(run.Row(15), "");
  EXPECT_EQ(run.Row(16), "Redo from start");
  EXPECT_EQ(run.Row(17), "What is jo alias? \"ab, cd\"");
  EXPECT_EQ(run.answer, "ab, cd");
  EXPECT_EQ(run.row_after, 18);
}

TEST(AskLine, RedoStartsFromAnEmptyLineInOverwriteMode) {
  LineRun run;
  run.backend.TypeAtNextWait("x\"y\"z");
  run.backend.KeyAtNextWait(Key::Home);
  run.backend.KeyAtNextWait(Key::Insert);
  run.backend.TypeAtNextWait("\"\r");  // "\"x\"y\"z": text after the closing quote
  run.backend.TypeAtNextWait("ok");
  run.backend.KeyAtNextWait(Key::Left);
  run.backend.TypeAtNextWait("K\r");
  run.Ask("Q");
  EXPECT_EQ(run.Row(14), "Q? \"x\"y\"z");
  EXPECT_EQ(run.Row(16), "Redo from start");
  EXPECT_EQ(run.answer, "oK") << "the old text is not offered again and insert mode is off";
}

TEST(AskLine, EmptyAndBlankLinesGiveTheEmptyText) {
  for (const char* typed : {"\r", "    \r"}) {
    LineRun run;
    run.backend.TypeAtNextWait(typed);
    run.Ask("Q");
    EXPECT_EQ(run.answer, "") << '"' << typed << '"';
    EXPECT_EQ(run.row_after, 15);
  }
}

struct BreakCase {
  const char* name;
  bool ctrl_break;
};

TEST(AskLine, BreakPrintsBreakBehindTheLineAndStopsAfterAKey) {
  for (const BreakCase c : {BreakCase{"Ctrl-C", false}, BreakCase{"Ctrl-Break", true}}) {
    LineRun run;
    run.backend.TypeAtNextWait("abc");
    run.backend.KeyAtNextWait(Key::Home);
    if (c.ctrl_break) {
      run.backend.BreakAtNextWait();
    } else {
      run.backend.KeyAtNextWait(Key::C, {.ctrl = true});
    }
    run.backend.TypeAtNextWait("zz\r");  // pending keys: discarded
    run.backend.KeyAt(pc::Seconds(5), Key::Space);
    run.Ask("What is jo alias");
    EXPECT_EQ(run.Row(14), "What is jo alias? abc*Break*") << c.name;
    EXPECT_EQ(run.Row(15), "Hit any key to return to system") << c.name;
    EXPECT_EQ(run.answer, "(not stored)") << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_GE(run.Screen().time_ns, pc::Seconds(5)) << c.name << ": the stop waits for a key";
  }
}

TEST(AskLine, BreakBehindALineThatFillsItsRowGoesOnTheNextRow) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(77, 'x'));
  run.backend.KeyAtNextWait(pc::KeystrokeForCharacter(3));
  run.backend.KeyAt(pc::Seconds(1), Key::Space);
  run.Ask("Q");
  EXPECT_EQ(run.Row(14), "Q? " + std::string(77, 'x'));
  EXPECT_EQ(run.Row(15), "*Break*");
  EXPECT_EQ(run.exit_code, 0);
}

// An answer that ends in column 80: Enter leaves the wrap pending behind the
// full row, so the line end takes the next row and what is printed next
// follows with no empty row between. On row 24 the window scrolls once to
// show the cursor on the next row and once for the reply's line end.
TEST(AskLine, AnAnswerEndingInColumn80IsFollowedByTheNextRow) {
  struct Case {
    std::string_view prompt;
    int row;         // where the question is asked
    int answer_row;  // where it stands at the end
    int marker_row;  // the marker printed on row 10 first, as scrolled
  };
  const Case cases[] = {
      {"What is jo alias", 14, 14, 10},
      {"What is jo alias", 24, 22, 8},
      {"Are you elite", 14, 14, 10},
      {"Are you elite", 24, 22, 8},
  };
  for (const Case& c : cases) {
    LineRun run;
    const std::string answer(80 - c.prompt.size() - 2, 'w');
    run.backend.TypeAtNextWait(answer + "\r");
    run.Ask(
        c.prompt, c.row, 1,
        [] {
          MoveCursor(10, 1);
          PrintText("marker");
        },
        [] { PrintLine("reply"); });
    const std::string name = std::string(c.prompt) + " on row " + std::to_string(c.row);
    EXPECT_EQ(run.answer, answer) << name;
    EXPECT_EQ(run.Row(c.answer_row), std::string(c.prompt) + "? " + answer) << name;
    EXPECT_EQ(run.Row(c.answer_row + 1), "reply") << name;
    EXPECT_EQ(run.Row(c.marker_row), "marker") << name;
    EXPECT_EQ(run.Row(c.answer_row + 2), "") << name;
  }
}

// The same behind a comma: one line end to the next row, then the empty row
// and "Redo from start" as after any other answer.
TEST(AskLine, RedoFromStartBehindAnAnswerEndingInColumn80) {
  LineRun run;
  const std::string answer = "ab, " + std::string(58, 'c');  // "What is jo alias? " and 62
  run.backend.TypeAtNextWait(answer + "\r");
  run.backend.TypeAtNextWait("ok\r");
  run.Ask("What is jo alias");
  EXPECT_EQ(run.Row(14), "What is jo alias? " + answer);
  EXPECT_EQ(run.Row(15), "");
  EXPECT_EQ(run.Row(16), "Redo from start");
  EXPECT_EQ(run.Row(17), "What is jo alias? ok");
  EXPECT_EQ(run.answer, "ok");
}

const std::string KeyLabelRow =
    "1       2       3       4       5       6       7       8       9       10";

TEST(AskLine, CtrlTTogglesTheKeyLabelLine) {
  LineRun run;
  run.backend.TypeAtNextWait("a");
  run.backend.KeyAtNextWait(Key::Insert);
  run.backend.KeyAtNextWait(pc::KeystrokeForCharacter(20));
  run.backend.SnapshotAt(pc::Ms(50));
  run.backend.KeyAt(pc::Ms(100), pc::KeystrokeForCharacter(20));
  run.backend.SnapshotAt(pc::Ms(150));
  run.backend.KeyAt(pc::Ms(200), Key::T, {.ctrl = true});
  run.backend.SnapshotAt(pc::Ms(250));
  run.backend.TypeAt(pc::Ms(300), "b\r");
  bool cleared_with_labels = false;
  run.exit_code = run.machine.Run([&] {
    StartConsole();
    ClearScreen();
    run.answer = AskLine("Q");
    ClearScreen();
    cleared_with_labels =
        pc::Snapshot::Of(pc::Current().display(), 0).TrimmedRow(24) == KeyLabelRow;
    EndProgram();
  });
  const auto& shots = run.backend.Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].TrimmedRow(24), KeyLabelRow);
  EXPECT_EQ(shots[0].Attr(24, 0), 0x07);
  EXPECT_EQ(shots[0].Char(24, 8), '2');
  EXPECT_EQ(shots[1].TrimmedRow(24), "") << "toggled off: row 25 blank";
  EXPECT_EQ(shots[2].TrimmedRow(24), KeyLabelRow);
  EXPECT_EQ(shots[2].cursor.shape, pc::CursorShape::HalfBlock) << "Ctrl-T keeps insert mode";
  EXPECT_EQ(run.answer, "ab");
  EXPECT_TRUE(cleared_with_labels) << "ClearScreen draws the line again";
  EXPECT_EQ(run.Row(25), "") << "the end switches the line off";
}

TEST(AskLine, MoveCursorRefusesRow25WhileTheLabelsShow) {
  LineRun run;
  run.backend.KeyAtNextWait(pc::KeystrokeForCharacter(20));
  run.backend.KeyAtNextWait(Key::Enter);
  run.backend.KeyAt(pc::Seconds(1), Key::Space);
  run.exit_code = run.machine.Run([&] {
    StartConsole();
    ClearScreen();
    AskLine("Q");
    MoveCursor(25, 1);
    run.answer = "moved";
    EndProgram();
  });
  EXPECT_NE(run.backend.ConsoleLog().find("Illegal function call"), std::string::npos);
  EXPECT_EQ(run.answer, "(not stored)");
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace console
