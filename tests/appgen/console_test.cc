#include "appgen/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "appgen/stored_screens.h"
#include "platform/host.h"
#include "tests/appgen/tormex_run.h"

namespace appgen {
namespace {

TEST(Console, InkAndPaperEachSetTheirPartOfCurrentAttr) {
  struct Op {
    char which;  // 'i' SetInk, 'p' SetPaper
    std::uint8_t colour;
  };
  struct Case {
    const char* name;
    std::uint8_t attribute_under_cursor;
    std::vector<Op> ops;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"paper 7 then ink 15 from 07h", 0x07, {{'p', 7}, {'i', 15}}, 0x7F},
      {"ink 8 then paper 0 from 7Fh", 0x7F, {{'i', 8}, {'p', 0}}, 0x08},
      {"ink 16 is black with blink", 0x07, {{'i', 16}}, 0x80},
      {"ink 31 is white with blink, paper kept", 0x17, {{'i', 31}}, 0x9F},
      {"a colour below 16 clears the blink", 0x07, {{'i', 20}, {'i', 2}}, 0x02},
      {"paper 9 is blue: the low three bits", 0x07, {{'p', 9}}, 0x17},
      {"paper keeps the blink", 0x07, {{'i', 17}, {'p', 4}}, 0xC1},
      {"the start-up attribute loses its blink bit", 0x9E, {}, 0x1E},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.machine.display().Colour().StoreCell(0, ' ', c.attribute_under_cursor);
    std::uint8_t attribute = 0;
    run.Piece([&] {
      for (const Op& op : c.ops) op.which == 'i' ? SetInk(op.colour) : SetPaper(op.colour);
      attribute = Console().CurrentAttr;
    });
    EXPECT_EQ(attribute, c.expected) << c.name;
  }
}

TEST(Console, GotoCellIgnoresPositionsOffTheScreen) {
  struct Case {
    std::uint8_t column, row;
    int expected_column, expected_row;
  };
  const Case cases[] = {
      {81, 1, 10, 5}, {1, 0, 10, 5}, {0, 1, 10, 5}, {1, 26, 10, 5}, {80, 25, 80, 25}, {1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    TormexRun run;
    int column = 0, row = 0;
    run.Piece([&] {
      GotoCell(10, 5);
      GotoCell(c.column, c.row);
      column = pc::Current().display().Cursor().column + 1;
      row = pc::Current().display().Cursor().row + 1;
    });
    EXPECT_EQ(column, c.expected_column) << int{c.column} << "," << int{c.row};
    EXPECT_EQ(row, c.expected_row) << int{c.column} << "," << int{c.row};
  }
}

TEST(Console, ShowTextActsOnBellBackspaceLineFeedAndReturnAndShowsTheRest) {
  struct Case {
    const char* name;
    std::uint8_t column, row;  // where the text starts
    std::string text;
    int expected_column, expected_row;
    std::string row_text;  // the start row afterwards, trimmed
  };
  const Case cases[] = {
      {"8 in column 1 does nothing", 1, 3, "\b", 1, 3, ""},
      {"8 moves left without erasing", 1, 3, "ab\b", 2, 3, "ab"},
      {"13 goes to column 1", 5, 3, "ab\rc", 2, 3, "c   ab"},
      {"10 goes down and keeps the column", 3, 3, "a\n", 4, 4, "  a"},
      {"7 rings and the cursor stays", 3, 3, "\a", 3, 3, ""},
      {"other control codes are glyphs", 1, 3, std::string("\x01\x1b\x00", 3), 4, 3,
       std::string("\x01\x1b\x00", 3)},
      {"column 80 sends the cursor to column 1 of the next row", 80, 3, "x", 1, 4,
       std::string(79, ' ') + "x"},
  };
  for (const Case& c : cases) {
    TormexRun run;
    int column = 0, row = 0;
    run.Piece([&] {
      WipeScreen();
      GotoCell(c.column, c.row);
      ShowText(c.text);
      column = pc::Current().display().Cursor().column + 1;
      row = pc::Current().display().Cursor().row + 1;
    });
    EXPECT_EQ(column, c.expected_column) << c.name;
    EXPECT_EQ(row, c.expected_row) << c.name;
    std::string shown = run.End().Row(c.row - 1);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, c.row_text) << c.name;
    EXPECT_EQ(run.backend.Bells(), c.text == "\a" ? 1 : 0) << c.name;
  }
}

TEST(Console, TheLastRowScrollsTheWholeScreenInCurrentAttr) {
  for (const std::string& text : {std::string("\n"), std::string("z")}) {
    TormexRun run;
    run.Piece([&] {
      SetPaper(1);
      WipeScreen();
      ShowText("top");
      SetPaper(4);
      GotoCell(80, 25);
      ShowText(text);
    });
    const pc::Snapshot& screen = run.End();
    EXPECT_EQ(screen.TrimmedRow(0), "") << "row 1 went up and out";
    if (text == "z") {
      EXPECT_EQ(screen.Char(23, 79), 'z');
    }
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(screen.Char(24, column), ' ');
      ASSERT_EQ(screen.Attr(24, column), 0x47) << "the new bottom row is in CurrentAttr";
    }
    EXPECT_EQ(screen.Attr(0, 0), 0x17);
    EXPECT_EQ(screen.cursor.row, 24);
    EXPECT_EQ(screen.cursor.column, text == "\n" ? 79 : 0);
  }
}

TEST(Console, WipeScreenBlanksEveryCellAndHomesTheCursor) {
  TormexRun run;
  run.Piece([] {
    GotoCell(40, 12);
    ShowText("gone");
    SetPaper(7);
    WipeScreen();
  });
  const pc::Snapshot& screen = run.End();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(screen.Char(row, column), ' ');
      ASSERT_EQ(screen.Attr(row, column), 0x77) << "light grey ink from the start, white paper";
    }
  }
  EXPECT_EQ(screen.cursor.row, 0);
  EXPECT_EQ(screen.cursor.column, 0);
}

TEST(Console, ReadKeyCodeHandsOutScanCodesWithoutWaiting) {
  TormexRun run;
  run.Keys({pc::Key::Up, pc::Key::F1});
  run.backend.KeyAtNextWait(pc::EmptyKeystroke);
  run.Type("a");
  std::vector<int> codes;
  std::vector<std::int64_t> waits;
  run.Piece([&] {
    for (int i = 0; i < 6; ++i) {
      codes.push_back(ReadKeyCode());
      waits.push_back(run.backend.Waits());
    }
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 72, 0, 59, 3, 'a'}));
  EXPECT_EQ(waits[1], waits[0]) << "the second code comes without a wait";
  EXPECT_EQ(run.exit_code, 0) << "the empty key alone is no break";
}

TEST(Console, CtrlBreakStopsAtTheNextKeyReadWithCaretCAndExit255) {
  TormexRun run;
  run.backend.BreakAt(pc::Seconds(1));
  run.backend.TypeAt(pc::Seconds(1), "xyz");
  bool went_on = false;
  run.Piece([&] {
    WipeScreen();
    GotoCell(5, 7);
    ReadKeyCode();
    went_on = true;
  });
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(run.End().TrimmedRow(6), "    ^C");
  EXPECT_EQ(run.End().cursor.row, 7);
  EXPECT_EQ(run.End().cursor.column, 0);
  EXPECT_EQ(run.backend.ConsoleLog(), "") << "no message";
  EXPECT_TRUE(run.machine.keyboard().Empty()) << "the keys typed are discarded";
}

TEST(Console, CtrlBreakDuringAWaitStopsAtTheNextShowText) {
  TormexRun run;
  run.backend.BreakAt(pc::Ms(20));
  std::vector<std::string> steps;
  run.Piece([&] {
    Beep();
    steps.push_back("beeped");
    ShowText("ab");
    steps.push_back("shown");
  });
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(steps, std::vector<std::string>{"beeped"});
  EXPECT_EQ(run.End().TrimmedRow(0), "ab^C");
}

TEST(Console, BeepIs900HzFor50MsAndKeysTypedMeanwhileStay) {
  TormexRun run;
  run.backend.TypeAt(pc::Ms(10), "k");
  int key = 0;
  std::int64_t after_ns = 0;
  run.Piece([&] {
    Beep();
    after_ns = pc::Current().NowNs();
    WaitMs(0);
    key = ReadKeyCode();
  });
  const auto& sounds = run.backend.Sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].kind, pc::SoundEvent::Kind::ToneOn);
  EXPECT_EQ(sounds[0].tone_hz, 900);
  EXPECT_EQ(sounds[0].time_ns, 0);
  EXPECT_EQ(sounds[1].kind, pc::SoundEvent::Kind::ToneOff);
  EXPECT_EQ(sounds[1].time_ns, pc::Ms(50));
  EXPECT_EQ(after_ns, pc::Ms(50));
  EXPECT_EQ(key, 'k');
}

TEST(Console, StartUpSwitchesOnlyNonTextModesToMode3) {
  struct Case {
    std::uint8_t mode_before, mode_after;
  };
  for (const Case c :
       {Case{0x13, 3}, Case{0x04, 3}, Case{7, 7}, Case{3, 3}, Case{1, 1}, Case{0, 0}}) {
    TormexRun run;
    run.machine.display().SetMode(c.mode_before);
    run.machine.display().Colour().StoreCell(0, 'q', 0x4C);
    std::uint8_t attribute = 0;
    run.Piece([&] { attribute = Console().CurrentAttr; });
    EXPECT_EQ(run.machine.display().Mode(), c.mode_after) << int{c.mode_before};
    if (c.mode_before == 0x13) {
      EXPECT_EQ(attribute, 0x07) << "the mode set blanked the screen";
    }
  }
}

TEST(Console, StartUpTakesTheAttributeUnderTheCursorFromTheShownBuffer) {
  for (const std::uint8_t mode : {pc::ModeColour80, pc::ModeMonochrome}) {
    TormexRun run;
    pc::Display& display = run.machine.display();
    display.SetMode(mode);
    display.Cursor().row = 10;
    display.Cursor().column = 32;
    // The other buffer and the first cell hold other attributes.
    display.Colour().StoreCell(pc::CellOffset(10, 32), 'c',
                               mode == pc::ModeMonochrome ? 0x4C : 0x9E);
    display.Mono().StoreCell(pc::CellOffset(10, 32), 'm', mode == pc::ModeMonochrome ? 0x9E : 0x4C);
    display.Current().StoreCell(0, ' ', 0x07);
    std::uint8_t attribute = 0;
    run.Piece([&] { attribute = Console().CurrentAttr; });
    EXPECT_EQ(attribute, 0x1E) << "mode " << int{mode};
  }
}

TEST(Console, InMode7StoredScreensGoToTheColourBufferAndTextToTheShownOne) {
  TormexRun run;
  run.machine.display().SetMode(pc::ModeMonochrome);
  run.Type("k");
  run.Piece([] {
    ShowLogo();
    ShowText("mono");
  });
  const pc::Snapshot& shown = run.End();
  EXPECT_EQ(shown.mode, pc::ModeMonochrome);
  EXPECT_EQ(shown.TrimmedRow(0), "mono");
  for (int row = 1; row < 25; ++row) EXPECT_EQ(shown.TrimmedRow(row), "") << row;
  const pc::VideoBuffer& colour = run.machine.display().Colour();
  for (std::size_t i = 0; i < LogoArtBytes; ++i) ASSERT_EQ(colour.Load(i), LogoArt[i]) << i;
}

TEST(Console, ShownScreensCoverTheirRowsAndLeaveTheWipedOnesBelow) {
  struct Case {
    const char* name;
    void (*show)();
    const std::uint8_t* image;
    int rows;
  };
  const Case cases[] = {
      {"logo", ShowLogo, LogoArt.data(), 22},
      {"options", ShowOptions, OptionsArt.data(), 24},
      {"form", ShowForm, FormArt.data(), 23},
      {"thanks", ShowThanks, ThanksArt.data(), 6},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.Type("k");
    run.Piece([&] {
      SetPaper(2);
      GotoCell(30, 20);
      c.show();
    });
    const pc::Snapshot& screen = run.End();
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const std::size_t at = pc::CellOffset(row, column);
        const bool stored = row < c.rows;
        ASSERT_EQ(screen.Char(row, column), stored ? c.image[at] : ' ') << c.name << " " << row;
        ASSERT_EQ(screen.Attr(row, column), stored ? c.image[at + 1] : 0x27)
            << c.name << " " << row;
      }
    }
    EXPECT_EQ(screen.cursor.row, 0) << c.name;
    EXPECT_EQ(screen.cursor.column, 0) << c.name;
  }
}

}  // namespace
}  // namespace appgen
