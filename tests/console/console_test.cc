#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/scripted/scripted_backend.h"

namespace console {
namespace {

using pc::Keystroke;
using pc::ScriptedBackend;

// A whole run on the scripted back end: the console starts, the steps run,
// and the screen at the end is what the test looks at.
struct ConsoleRun {
  ScriptedBackend backend;
  pc::Machine machine{backend};
  int exit_code = pc::Machine::NotEnded;

  void Go(const std::function<void()>& steps) {
    exit_code = machine.Run([&] {
      StartConsole();
      steps();
    });
  }
  const pc::Snapshot& Screen() const { return backend.FinalScreen(); }
};

// Fills every cell of the colour buffer with a picture character in 1Eh.
void DrawPicture() {
  pc::VideoBuffer& buffer = pc::Current().display().Colour();
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      buffer.StoreCell(pc::CellOffset(row, column), static_cast<std::uint8_t>('A' + row), 0x1E);
    }
  }
}

TEST(ConsoleScreen, ClearScreenBlanksAll25RowsInAttribute7) {
  ConsoleRun run;
  run.Go([] {
    DrawPicture();
    ClearScreen();
    PrintLine("x");
  });
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (row == 0 && column == 0) continue;
      ASSERT_EQ(run.Screen().Char(row, column), ' ') << row << "," << column;
      ASSERT_EQ(run.Screen().Attr(row, column), 0x07) << row << "," << column;
    }
  }
  EXPECT_EQ(run.Screen().Char(0, 0), 'x');
  EXPECT_EQ(run.exit_code, 0) << "falling off the end is exit code 0";
}

TEST(ConsoleScreen, PrintLineAtRow14WritesOnlyTheTextsCells) {
  ConsoleRun run;
  run.Go([] {
    DrawPicture();
    MoveCursor(14, 1);
    PrintLine("hello");
    EXPECT_EQ(State().PrintRow, 15);
    EXPECT_EQ(State().PrintColumn, 1);
  });
  EXPECT_EQ(run.Screen().Row(13).substr(0, 7), "helloNN");
  EXPECT_EQ(run.Screen().Attr(13, 4), 0x07);
  EXPECT_EQ(run.Screen().Attr(13, 5), 0x1E);
}

TEST(ConsoleScreen, LineEndOnRow24ScrollsTheWindowButNotRow25) {
  ConsoleRun run;
  run.Go([] {
    DrawPicture();
    MoveCursor(24, 1);
    PrintLine("last");
    EXPECT_EQ(State().PrintRow, 24);
  });
  const pc::Snapshot& screen = run.Screen();
  EXPECT_EQ(screen.Char(0, 0), 'B') << "row 2 moved up to row 1";
  EXPECT_EQ(screen.Row(22).substr(0, 4), "last");
  EXPECT_EQ(screen.TrimmedRow(23), "");
  EXPECT_EQ(screen.Attr(23, 0), 0x07);
  EXPECT_EQ(screen.Char(24, 0), 'Y') << "row 25 keeps its picture row";
  EXPECT_EQ(screen.Attr(24, 0), 0x1E);
}

TEST(ConsoleScreen, ATextThatDoesNotFitStartsOnTheNextRowAndALongerOneWraps) {
  struct Case {
    const char* name;
    int column;
    std::size_t length;
    int first_row, first_column;  // where the text's first character lands
    int row_after;                // print row after PrintLine
  };
  const Case cases[] = {
      {"80 characters at column 1 take one row", 1, 80, 1, 1, 2},
      {"30 characters at column 60 start on the next row", 60, 30, 2, 1, 3},
      {"21 characters at column 60 fit", 60, 21, 1, 60, 2},
      {"81 characters at column 1 wrap", 1, 81, 1, 1, 3},
      {"the empty text only ends the line", 40, 0, 1, 40, 2},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    int row_after = 0;
    run.Go([&] {
      ClearScreen();
      MoveCursor(1, static_cast<std::int16_t>(c.column));
      PrintLine(std::string(c.length, '#'));
      row_after = State().PrintRow;
    });
    EXPECT_EQ(row_after, c.row_after) << c.name;
    if (c.length > 0) {
      EXPECT_EQ(run.Screen().Char(c.first_row - 1, c.first_column - 1), '#') << c.name;
      const int last = c.first_column - 1 + static_cast<int>(c.length) - 1;
      EXPECT_EQ(run.Screen().Char(c.first_row - 1 + last / 80, last % 80), '#') << c.name;
    }
  }
}

TEST(ConsoleScreen, AWrapStaysPendingOnColumn81) {
  ConsoleRun run;
  run.Go([] {
    ClearScreen();
    PrintText(std::string(80, 'a'));
    EXPECT_EQ(State().PrintColumn, 81);
    EXPECT_EQ(State().PrintRow, 1);
    EXPECT_EQ(pc::Current().display().Cursor().column, 79);
    MoveCursor(5, 1);
    EXPECT_EQ(State().PrintColumn, 1) << "MoveCursor drops the pending wrap";
  });
}

// The emulated status register moves on at every read and shows a vertical
// retrace on every 16th. On a CGA each cell store waits for a retrace to
// begin, until a vertical one is seen; the rest of the text goes at once.
TEST(ConsoleScreen, OnACgaATextWaitsForRetracesOnlyUntilAVerticalOne) {
  struct Case {
    const char* name;
    bool cga;
    int reads_to_next_vertical;  // after the text, from one read past a vertical
  };
  const Case cases[] = {
      {"no waits on this adapter", false, 15},
      {"seven cells wait, the vertical retrace ends the waits", true, 16},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    int reads = 0;
    run.Go([&] {
      ClearScreen();
      State().cga_snow = c.cga;
      pc::Display& display = pc::Current().display();
      while ((display.ReadStatus() & pc::StatusVerticalRetrace) == 0) {
      }
      display.ReadStatus();
      PrintText(std::string(41, 'c'));
      do ++reads;
      while ((display.ReadStatus() & pc::StatusVerticalRetrace) == 0);
    });
    EXPECT_EQ(reads, c.reads_to_next_vertical) << c.name;
    EXPECT_EQ(run.Screen().TrimmedRow(0), std::string(41, 'c')) << c.name;
  }
}

TEST(ConsoleScreen, TheCursorIsHiddenButFollowsThePrintPosition) {
  ConsoleRun run;
  run.Go([] {
    ClearScreen();
    MoveCursor(14, 1);
    PrintText("abc");
    const pc::HardwareCursor& cursor = pc::Current().display().Cursor();
    EXPECT_FALSE(cursor.visible);
    EXPECT_EQ(cursor.row, 13);
    EXPECT_EQ(cursor.column, 3);
    EndProgram();
  });
  EXPECT_TRUE(run.Screen().cursor.visible) << "the end shows the cursor again";
  EXPECT_EQ(run.Screen().cursor.row, 13);
  EXPECT_EQ(run.Screen().Row(13).substr(0, 3), "abc") << "the end leaves the screen";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.backend.ConsoleLog(), "") << "the end prints nothing";
}

TEST(ConsoleMoveCursor, RangesAndTheIllegalFunctionCallReport) {
  struct Case {
    std::int16_t row, column;
    bool accepted;
  };
  const Case cases[] = {{25, 1, true},  {24, 80, true}, {1, 1, true},
                        {0, 1, false},  {26, 1, false}, {1, 0, false},
                        {1, 81, false}, {-1, 1, false}, {300, 1, false}};
  for (const Case& c : cases) {
    ConsoleRun run;
    run.backend.KeyAt(pc::Seconds(1), pc::Key::Space);
    bool returned = false;
    run.Go([&] {
      ClearScreen();
      MoveCursor(c.row, c.column);
      returned = true;
    });
    EXPECT_EQ(returned, c.accepted) << c.row << "," << c.column;
    EXPECT_EQ(run.exit_code, 0);
    if (!c.accepted) {
      EXPECT_EQ(run.backend.ConsoleLog(),
                "\r\nIllegal function call in module ZOLTY    at address 1F3A:0114\r\n"
                "\r\nHit any key to return to system\r\n")
          << c.row << "," << c.column;
      EXPECT_EQ(run.Screen().TrimmedRow(1),
                "Illegal function call in module ZOLTY    at address 1F3A:0114");
      EXPECT_EQ(run.Screen().TrimmedRow(2), "");
      EXPECT_EQ(run.Screen().TrimmedRow(3), "Hit any key to return to system");
      EXPECT_EQ(run.backend.NowNs(), pc::Seconds(1)) << "the stop waited for the key";
    }
  }
}

TEST(ConsoleFault, TheKeyWaitIgnoresLoneShiftAndKeysTypedBefore) {
  ConsoleRun run;
  run.backend.TypeAtNextWait("x");  // typed before the report: discarded
  run.backend.ModifierAt(pc::Seconds(1));
  run.backend.KeyAt(pc::Seconds(2), pc::Key::A);
  run.Go([] { MoveCursor(0, 0); });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.backend.NowNs(), pc::Seconds(2));
}

TEST(ConsolePollKey, EachPendingKeyGivesItsKeyText) {
  struct Case {
    const char* name;
    std::vector<Keystroke> pending;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", {}, ""},
      {"Enter", {{13, 0x1C}}, "\r"},
      {"star", {{42, 0x09}}, "*"},
      {"F1", {{0, 59}}, std::string{'\0', 59}},
      {"Ctrl-C is an ordinary key", {{3, 0x2E}}, "\x03"},
      {"Ctrl-Break alone", {pc::EmptyKeystroke}, ""},
      {"Ctrl-Break is dropped, the next key comes", {pc::EmptyKeystroke, {'a', 0x1E}}, "a"},
      {"an extended key outside the list is dropped", {{0, 0x8D}}, ""},
      {"a grey key that reports 224", {{0xE0, 72}}, std::string{'\0', 72}},
      {"Ctrl-PgUp", {{0, 132}}, std::string{'\0', static_cast<char>(132)}},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    std::string first, second = "unset";
    run.Go([&] {
      for (const Keystroke& key : c.pending) pc::Current().keyboard().KeyDown(key);
      first = PollKey();
      second = PollKey();
    });
    EXPECT_EQ(first, c.expected) << c.name;
    EXPECT_EQ(second, "") << c.name << ": a poll consumes its key";
  }
}

// How long SleepSeconds(n) lasts, in ticks, with no key.
TEST(ConsoleSleep, TickCountsWithoutAKey) {
  struct Case {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  const Case cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {99, 1802}, {999, 18182}};
  for (const Case& c : cases) {
    ConsoleRun run;
    std::int64_t ticks = -1;
    run.Go([&] {
      SleepSeconds(c.seconds);
      ticks = pc::Current().Ticks();
    });
    EXPECT_EQ(ticks, c.ticks) << c.seconds;
    EXPECT_EQ(run.backend.NowNs(), pc::TickTimeNs(c.ticks)) << c.seconds;
  }
}

TEST(ConsoleSleep, KeysEndItAndStayPending) {
  struct Case {
    const char* name;
    std::int32_t seconds;
    std::function<void(ScriptedBackend&)> script;
    std::int64_t expected_end_ns;
    std::string next_poll;
  };
  const Case cases[] = {
      {"a key ends it and stays for the poll", 1,
       [](ScriptedBackend& b) { b.KeyAt(pc::Ms(300), pc::Key::Enter); }, pc::Ms(300), "\r"},
      {"a lone shift ends it and leaves nothing", 1,
       [](ScriptedBackend& b) { b.ModifierAt(pc::Ms(200)); }, pc::Ms(200), ""},
      {"0 waits for a key only", 0,
       [](ScriptedBackend& b) { b.KeyAt(pc::Seconds(500), pc::Key::A); }, pc::Seconds(500), "a"},
      {"131072 waits for a key only", 131072,
       [](ScriptedBackend& b) { b.KeyAt(pc::Seconds(200000), pc::Key::A); }, pc::Seconds(200000),
       "a"},
      {"Ctrl-Break ends it and leaves nothing", 1,
       [](ScriptedBackend& b) { b.BreakAt(pc::Ms(400)); }, pc::Ms(400), ""},
      {"negative waits for a key only", -5,
       [](ScriptedBackend& b) { b.KeyAt(pc::Seconds(30), pc::Key::B); }, pc::Seconds(30), "b"},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    run.backend.SetTimeLimit(pc::Seconds(300000));
    c.script(run.backend);
    std::string polled = "unset";
    run.Go([&] {
      SleepSeconds(c.seconds);
      polled = PollKey();
    });
    EXPECT_EQ(run.backend.NowNs(), c.expected_end_ns) << c.name;
    EXPECT_EQ(polled, c.next_poll) << c.name;
  }
}

TEST(ConsoleSleep, AKeyPendingBeforeTheCallDoesNotShortenIt) {
  ConsoleRun run;
  std::int64_t ticks = -1;
  run.Go([&] {
    pc::Current().keyboard().KeyDown(Keystroke{'a', 0x1E});
    SleepSeconds(1);
    ticks = pc::Current().Ticks();
  });
  EXPECT_EQ(ticks, 18);
}

TEST(ConsoleBell, ThreeBellsChangeNothingOnTheScreen) {
  ConsoleRun run;
  run.Go([] {
    ClearScreen();
    MoveCursor(14, 1);
    RingBell();
    RingBell();
    RingBell();
    EXPECT_EQ(State().PrintRow, 14);
    EXPECT_EQ(State().PrintColumn, 1);
  });
  EXPECT_EQ(run.backend.Bells(), 3);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(run.Screen().TrimmedRow(row), "") << row;
}

TEST(ConsoleCharacterOf, CodesAbove255Stop) {
  ConsoleRun run;
  run.backend.KeyAt(pc::Seconds(1), pc::Key::A);
  std::string thirteen;
  run.Go([&] {
    thirteen = CharacterOf(13);
    CharacterOf(256);
  });
  EXPECT_EQ(thirteen, "\r");
  EXPECT_NE(run.backend.ConsoleLog().find(
                "Illegal function call in module ZOLTY    at address 1F3A:0162"),
            std::string::npos);
}

TEST(ConsoleStart, ACursorOnRow25ScrollsTheWindowAtTheFirstStatement) {
  ConsoleRun run;
  run.Go([] {
    DrawPicture();
    pc::Current().display().Cursor().row = 24;
    StartConsole();
    EXPECT_EQ(State().PrintRow, 24);
    PrintText("z");
  });
  EXPECT_EQ(run.Screen().Char(0, 0), 'B') << "the window scrolled once";
  EXPECT_EQ(run.Screen().Char(23, 0), 'z');
  EXPECT_EQ(run.Screen().Char(24, 0), 'Y');
}

}  // namespace
}  // namespace console
