#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/line_run.h"

namespace console {
namespace {

using pc::Key;
using pc::Keystroke;

// A key script: keys, typed texts and control codes in order.
struct Script {
  std::vector<Keystroke> keys;
  Script& Text(std::string_view text) {
    for (const Keystroke k : Typed(text)) keys.push_back(k);
    return *this;
  }
  Script& Press(Key key, pc::Modifiers modifiers = {}) {
    keys.push_back(*pc::KeystrokeFor(key, modifiers));
    return *this;
  }
  Script& Code(std::uint8_t code) {
    keys.push_back(pc::KeystrokeForCharacter(code));
    return *this;
  }
  Script& Times(int n, Key key, pc::Modifiers modifiers = {}) {
    for (int i = 0; i < n; ++i) Press(key, modifiers);
    return *this;
  }
};

constexpr pc::Modifiers Ctrl{.ctrl = true};
constexpr pc::Modifiers Alt{.alt = true};
constexpr pc::Modifiers Shift{.shift = true};

// Runs the script at the question's first wait, then Enter.
void Play(LineRun& run, const Script& script, std::string_view prompt = "What is jo alias") {
  for (const Keystroke k : script.keys) run.backend.KeyAtNextWait(k);
  run.backend.KeyAtNextWait(Key::Enter);
  run.Ask(prompt);
}

struct EditCase {
  const char* name;
  Script script;
  std::string answer;
  int bells = 0;
};

std::vector<EditCase> EditCases() {
  return {
      {"typing", Script().Text("abc"), "abc"},
      {"overwrite is the start mode", Script().Text("abc").Times(2, Key::Left).Text("X"), "aXc"},
      {"Left at index 0 does nothing", Script().Text("ab").Times(3, Key::Left).Text("X"), "Xb"},
      {"Ctrl-] is Left", Script().Text("abc").Code(29).Text("X"), "abX"},
      {"Right moves inside the line",
       Script().Text("abc").Press(Key::Home).Press(Key::Right).Text("X"), "aXc"},
      {"Right at the end types a blank", Script().Text("ab").Press(Key::Right).Text("c"), "ab c"},
      {"Ctrl-backslash is Right", Script().Text("ab").Code(28).Code(28).Text("c"), "ab  c"},
      {"Home", Script().Text("abc").Press(Key::Home).Text("X"), "Xbc"},
      {"Ctrl-K is Home", Script().Text("abc").Code(11).Text("X"), "Xbc"},
      {"End", Script().Text("abc").Press(Key::Home).Press(Key::End).Text("d"), "abcd"},
      {"Ctrl-N is End", Script().Text("abc").Code(11).Code(14).Text("d"), "abcd"},
      {"Ctrl-Left to the word's start",
       Script().Text("ab cd ef").Times(2, Key::Left, Ctrl).Text("X"), "ab Xd ef"},
      {"Ctrl-B is Ctrl-Left", Script().Text("ab cd ef").Code(2).Text("X"), "ab cd Xf"},
      {"words are letters and digits", Script().Text("a1_b2").Code(2).Text("X"), "a1_X2"},
      {"Ctrl-Left from inside a word", Script().Text("abcd").Code(2).Text("X"), "Xbcd"},
      {"Ctrl-Right to the next word",
       Script().Text("ab cd ef").Press(Key::Home).Press(Key::Right, Ctrl).Text("X"), "ab Xd ef"},
      {"Ctrl-F is Ctrl-Right, the last word to the end",
       Script().Text("ab-cd").Code(11).Code(6).Code(6).Text("X"), "ab-cdX"},
      {"Ctrl-End deletes to the end",
       Script().Text("abcdef").Times(3, Key::Left).Press(Key::End, Ctrl), "abc"},
      {"Ctrl-E is Ctrl-End", Script().Text("abcdef").Times(3, Key::Left).Code(5).Text("X"), "abcX"},
      {"Esc deletes the line", Script().Text("abc").Press(Key::Esc).Text("d"), "d"},
      {"Ctrl-U is Esc", Script().Text("abc").Code(21).Text("de"), "de"},
      {"Ctrl-J does nothing", Script().Text("ab").Code(10).Text("c"), "abc"},
      {"Ctrl-J switches insert off",
       Script().Text("abc").Press(Key::Home).Press(Key::Insert).Code(10).Text("X"), "Xbc"},
      {"Del keeps insert mode",
       Script().Text("abc").Press(Key::Home).Press(Key::Insert).Press(Key::Delete).Text("X"),
       "Xbc"},
      {"Backspace", Script().Text("abc").Press(Key::Backspace), "ab"},
      {"Backspace in the middle", Script().Text("abc").Press(Key::Left).Code(8), "ac"},
      {"Backspace at 0 deletes under the cursor",
       Script().Text("abc").Press(Key::Home).Press(Key::Backspace), "bc"},
      {"Backspace on the empty line", Script().Press(Key::Backspace).Text("a"), "a"},
      {"Del under the cursor", Script().Text("abc").Press(Key::Home).Press(Key::Delete), "bc"},
      {"Del at the end does nothing", Script().Text("abc").Press(Key::Delete), "abc"},
      {"code 127 is Del", Script().Text("abc").Code(11).Press(Key::Backspace, Ctrl), "bc"},
      {"Tab to the next multiple of 8", Script().Text("ab").Press(Key::Tab).Text("c"), "ab      c"},
      {"Tab at a multiple of 8 types 8 blanks", Script().Text("abcdefgh").Code(9).Text("x"),
       "abcdefgh        x"},
      {"Ins inserts", Script().Text("abc").Press(Key::Home).Press(Key::Insert).Text("XY"), "XYabc"},
      {"Ctrl-R is Ins and toggles back",
       Script().Text("abc").Code(11).Code(18).Text("X").Code(18).Text("Y"), "XYbc"},
      {"a move switches insert off",
       Script().Text("abc").Press(Key::Insert).Press(Key::Left).Text("X"), "abX"},
      {"Backspace keeps insert mode",
       Script().Text("abc").Press(Key::Left).Press(Key::Insert).Press(Key::Backspace).Text("X"),
       "aXc"},
      {"Tab keeps insert mode",
       Script()
           .Text("ab")
           .Press(Key::Home)
           .Press(Key::Right)
           .Press(Key::Insert)
           .Press(Key::Tab)
           .Text("X"),
       "a       Xb"},
      {"Esc switches insert off",
       Script().Text("ab").Press(Key::Insert).Press(Key::Esc).Text("cd").Press(Key::Home).Text("X"),
       "Xd"},
      {"Enter in the middle gives the whole line",
       Script().Text("abcdef").Press(Key::Home).Press(Key::Right), "abcdef"},
      {"control codes typed as characters",
       Script()
           .Text("a")
           .Code(1)
           .Code(4)
           .Code(15)
           .Code(16)
           .Code(17)
           .Code(19)
           .Code(22)
           .Code(23)
           .Code(24)
           .Code(25)
           .Code(26),
       "a\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
      {"bell keys change nothing",
       Script()
           .Text("ab")
           .Press(Key::Up)
           .Press(Key::Down)
           .Press(Key::Home, Ctrl)
           .Press(Key::PageDown, Ctrl)
           .Code(7)
           .Code(12)
           .Code(30)
           .Code(31)
           .Press(Key::PageUp)
           .Press(Key::PageDown)
           .Press(Key::A, Alt)
           .Press(Key::Tab, Shift)
           .Press(Key::F1, Shift)
           .Text("c"),
       "abc", 13},
      {"F1-F12 do nothing",
       Script().Text("a").Press(Key::F1).Press(Key::F10).Press(Key::F11).Press(Key::F12).Text("b"),
       "ab"},
      {"a comma inside quotes", Script().Text("\"ab, cd\""), "ab, cd"},
  };
}

TEST(LineEditor, EveryEditingCommand) {
  for (const EditCase& c : EditCases()) {
    LineRun run;
    Play(run, c.script);
    EXPECT_EQ(run.answer, c.answer) << c.name;
    EXPECT_EQ(run.backend.Bells(), c.bells) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
  }
}

TEST(LineEditor, PromptThenTypedTextThenNextRow) {
  LineRun run;
  run.backend.TypeAtNextWait("jo");
  run.backend.KeyAtNextWait(Key::Enter);
  run.Ask("What is jo alias");
  EXPECT_EQ(run.Row(14), "What is jo alias? jo");
  EXPECT_EQ(run.answer, "jo");
  EXPECT_EQ(run.row_after, 15);
  EXPECT_EQ(run.column_after, 1);
  EXPECT_FALSE(run.cursor_shown_after) << "the cursor hides again after the input";
  EXPECT_EQ(run.Screen().Attr(13, 19), 0x07);
}

TEST(LineEditor, CursorShownOnlyWhileWaitingWithTheModesShape) {
  LineRun run;
  std::vector<pc::HardwareCursor> waiting;
  run.backend.OnWait(
      [&](const pc::Display& display, std::int64_t) { waiting.push_back(display.Cursor()); });
  run.backend.TypeAt(pc::Ms(100), "ab");
  run.backend.KeyAt(pc::Ms(200), Key::Insert);
  run.backend.KeyAt(pc::Ms(300), Key::Enter);
  run.Ask("Q");
  ASSERT_FALSE(waiting.empty());
  EXPECT_TRUE(waiting.front().visible);
  EXPECT_EQ(waiting.front().shape, pc::CursorShape::Underline);
  EXPECT_EQ(waiting.front().row, 13);
  EXPECT_EQ(waiting.front().column, 3) << "right behind \"Q? \"";
  EXPECT_TRUE(waiting.back().visible);
  EXPECT_EQ(waiting.back().shape, pc::CursorShape::HalfBlock) << "insert mode shows a half block";
  EXPECT_EQ(waiting.back().column, 5);
  EXPECT_FALSE(run.cursor_shown_after);
}

TEST(LineEditor, RedrawBlanksTheCellsAShorterLineLeaves) {
  LineRun run;
  run.backend.TypeAtNextWait("abcdef");
  run.backend.KeyAtNextWait(Key::Home);
  run.backend.KeyAtNextWait(Key::Delete);
  run.backend.KeyAtNextWait(Key::Delete);
  run.backend.KeyAtNextWait(Key::Enter);
  // Picture cells behind the line's old end must be blanked, not kept.
  run.Ask("Q", 14, 1, [] {
    MoveCursor(14, 1);
    PrintText("############");
  });
  EXPECT_EQ(run.Row(14), "Q? cdef  ###");
}

TEST(LineEditor, ControlCodesShowAsTheirSymbols) {
  LineRun run;
  run.backend.KeyAtNextWait(pc::KeystrokeForCharacter(1));
  run.backend.KeyAtNextWait(pc::KeystrokeForCharacter(26));
  run.backend.KeyAtNextWait(Key::Enter);
  run.Ask("Q");
  EXPECT_EQ(run.Screen().Char(13, 3), 1);
  EXPECT_EQ(run.Screen().Char(13, 4), 26);
  EXPECT_EQ(run.answer, "\x01\x1a");
}

TEST(LineEditor, The256thCharacterIsRefusedWithABell) {
  LineRun run;
  const std::string full(255, 'x');
  run.backend.TypeAtNextWait(full);
  run.backend.TypeAt(pc::Ms(100), "y");
  run.backend.KeyAt(pc::Ms(200), Key::Enter);
  run.Ask("Q");
  EXPECT_EQ(run.answer, full);
  EXPECT_EQ(run.backend.Bells(), 1);
  // "Q? " and 255 characters: rows 14-17, the last row holding 18.
  EXPECT_EQ(run.Row(17), std::string(18, 'x'));
  EXPECT_EQ(run.Row(18), "");
}

TEST(LineEditor, AGroupThatWouldPass255IsRefusedWhole) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(250, 'x'));
  run.backend.TypeAt(pc::Ms(100), "0123456789");  // typed ahead as one group
  run.backend.TypeAt(pc::Ms(200), "ab");
  run.backend.KeyAt(pc::Ms(300), Key::Enter);
  run.Ask("Q");
  EXPECT_EQ(run.answer, std::string(250, 'x') + "ab");
  EXPECT_EQ(run.backend.Bells(), 1);
}

TEST(LineEditor, PromptEndingInColumn80StartsTheInputOnTheNextRow) {
  LineRun run;
  run.backend.TypeAtNextWait("ab");
  run.backend.KeyAtNextWait(Key::Enter);
  const std::string prompt(78, 'p');
  run.Ask(prompt);
  EXPECT_EQ(run.Row(14), prompt + "?");
  EXPECT_EQ(run.Row(15), "ab");
  EXPECT_EQ(run.answer, "ab");
  EXPECT_EQ(run.row_after, 16);
}

// "Q? " and 77 characters end the line in column 80: the cursor at its end
// stands on column 1 of the next row, not over the last character; Enter
// leaves the wrap pending behind the full row, and the line end after it
// takes the next row.
TEST(LineEditor, TheCursorBehindALineEndingInColumn80StandsOnTheNextRow) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(77, 'x'));
  run.backend.SnapshotAt(pc::Ms(50));
  run.backend.KeyAt(pc::Ms(100), Key::Enter);
  run.Ask("Q");
  ASSERT_EQ(run.backend.Snapshots().size(), 1u);
  const pc::HardwareCursor& cursor = run.backend.Snapshots()[0].cursor;
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 14);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_EQ(run.Row(14), "Q? " + std::string(77, 'x'));
  EXPECT_EQ(run.row_after, 15);
  EXPECT_EQ(run.column_after, 1);
}

// On row 24 the next row lies outside the window: the window scrolls up
// to show the cursor there, taking the line with it.
TEST(LineEditor, TheCursorBehindALineEndingInColumn80OfRow24ScrollsTheWindow) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(77, 'x'));
  run.backend.SnapshotAt(pc::Ms(50));
  run.backend.KeyAt(pc::Ms(100), Key::Enter);
  run.Ask("Q", 24, 1, [] {
    MoveCursor(10, 1);
    PrintText("marker");
  });
  ASSERT_EQ(run.backend.Snapshots().size(), 1u);
  const pc::Snapshot& waiting = run.backend.Snapshots()[0];
  EXPECT_EQ(waiting.cursor.row, 23);
  EXPECT_EQ(waiting.cursor.column, 0);
  EXPECT_EQ(waiting.TrimmedRow(8), "marker");
  EXPECT_EQ(waiting.TrimmedRow(22), "Q? " + std::string(77, 'x'));
  EXPECT_EQ(waiting.TrimmedRow(23), "");
  EXPECT_EQ(waiting.TrimmedRow(24), "") << "row 25 lies outside the window";
}

// Moving off the end and back: the cursor leaves the next row for the last
// character and returns, and typing there continues the line on that row.
TEST(LineEditor, LeftAndEndAroundTheWrapOfALineEndingInColumn80) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(77, 'x'));
  run.backend.KeyAt(pc::Ms(100), Key::Left);
  run.backend.SnapshotAt(pc::Ms(150));
  run.backend.KeyAt(pc::Ms(200), Key::End);
  run.backend.SnapshotAt(pc::Ms(250));
  run.backend.TypeAt(pc::Ms(300), "y");
  run.backend.KeyAt(pc::Ms(400), Key::Enter);
  run.Ask("Q");
  ASSERT_EQ(run.backend.Snapshots().size(), 2u);
  EXPECT_EQ(run.backend.Snapshots()[0].cursor.row, 13);
  EXPECT_EQ(run.backend.Snapshots()[0].cursor.column, 79);
  EXPECT_EQ(run.backend.Snapshots()[1].cursor.row, 14);
  EXPECT_EQ(run.backend.Snapshots()[1].cursor.column, 0);
  EXPECT_EQ(run.Row(15), "y");
  EXPECT_EQ(run.answer, std::string(77, 'x') + "y");
}

TEST(LineEditor, WrapsOntoTheNextRowAndScrollsAtRow24) {
  LineRun run;
  std::string typed;
  for (int i = 0; i < 100; ++i) typed += static_cast<char>('a' + i % 26);
  run.backend.TypeAtNextWait(typed);
  run.backend.KeyAtNextWait(Key::Enter);
  run.Ask("Q", 24, 1, [] {
    MoveCursor(10, 1);
    PrintText("marker");
  });
  // The line's growth scrolls once and the line end after Enter once more.
  EXPECT_EQ(run.Row(8), "marker");
  EXPECT_EQ(run.Row(22), "Q? " + typed.substr(0, 77));
  EXPECT_EQ(run.Row(23), typed.substr(77));
  EXPECT_EQ(run.Row(24), "");
  EXPECT_EQ(run.answer, typed);
}

TEST(LineEditor, LeftFromColumn1GoesToColumn80OfTheRowAbove) {
  LineRun run;
  run.backend.TypeAtNextWait(std::string(80, 'x'));  // "Q? " and 77 fill row 14
  run.backend.KeyAt(pc::Ms(100), Key::Left);
  run.backend.KeyAt(pc::Ms(100), Key::Left);
  run.backend.KeyAt(pc::Ms(100), Key::Left);
  run.backend.SnapshotAt(pc::Ms(150));
  run.backend.KeyAt(pc::Ms(200), Key::Left);
  run.backend.SnapshotAt(pc::Ms(250));
  run.backend.KeyAt(pc::Ms(300), Key::Enter);
  run.Ask("Q");
  ASSERT_EQ(run.backend.Snapshots().size(), 2u);
  EXPECT_EQ(run.backend.Snapshots()[0].cursor.row, 14);
  EXPECT_EQ(run.backend.Snapshots()[0].cursor.column, 0);
  EXPECT_EQ(run.backend.Snapshots()[1].cursor.row, 13);
  EXPECT_EQ(run.backend.Snapshots()[1].cursor.column, 79);
  EXPECT_TRUE(run.backend.Snapshots()[1].cursor.visible);
}

TEST(LineEditor, EnterLeavesThePrintPositionWhereTheCursorStood) {
  // A two-row line with Enter on its first row: the line end goes to the
  // row the line's rest stands on. The same with the cursor on the rest's
  // first character, in column 1: that place lies behind the full first row,
  // as the wrap pending there.
  struct Case {
    const char* name;
    int lefts_from_end;
  };
  for (const Case c : {Case{"at the start", 100}, Case{"behind the full row", 23}}) {
    LineRun run;
    run.backend.TypeAtNextWait(std::string(100, 'x'));
    for (int i = 0; i < c.lefts_from_end; ++i) run.backend.KeyAtNextWait(Key::Left);
    run.backend.KeyAtNextWait(Key::Enter);
    run.Ask("Q");
    EXPECT_EQ(run.answer, std::string(100, 'x')) << c.name;
    EXPECT_EQ(run.row_after, 15) << c.name;
    EXPECT_EQ(run.column_after, 1) << c.name;
  }
}

}  // namespace
}  // namespace console
