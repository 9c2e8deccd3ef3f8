#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"

namespace pc {
namespace {

struct Fixture {
  ScriptedBackend backend;
  Machine machine{backend};
  Display& display = machine.display();
  Dos& dos = machine.dos();
  void At(int row, int column) { display.Cursor() = {row, column, true, CursorShape::Underline}; }
};

TEST(DosConsole, ControlCodesMoveTheCursor) {
  struct Case {
    const char* name;
    int row, column;
    std::uint8_t code;
    int expected_row, expected_column;
  };
  const Case cases[] = {
      {"carriage return", 5, 40, 13, 5, 0},
      {"line feed", 5, 40, 10, 6, 40},
      {"backspace", 5, 40, 8, 5, 39},
      {"backspace at column 1", 5, 0, 8, 5, 0},
      {"bell", 5, 40, 7, 5, 40},
      {"character", 5, 40, 'x', 5, 41},
      {"character in column 80", 5, 79, 'x', 6, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.At(c.row, c.column);
    f.dos.WriteChar(c.code);
    EXPECT_EQ(f.display.Cursor().row, c.expected_row) << c.name;
    EXPECT_EQ(f.display.Cursor().column, c.expected_column) << c.name;
  }
}

TEST(DosConsole, CharactersKeepTheCellsAttribute) {
  Fixture f;
  f.display.Colour().StoreCell(CellOffset(3, 3), ' ', 0x1E);
  f.At(3, 3);
  f.dos.WriteChar('Q');
  EXPECT_EQ(f.display.ShownChar(3, 3), 'Q');
  EXPECT_EQ(f.display.ShownAttr(3, 3), 0x1E);
}

TEST(DosConsole, LineFeedOnTheLastRowScrollsTheWholeScreen) {
  Fixture f;
  for (int row = 0; row < ScreenRows; ++row) {
    f.display.Colour().StoreCell(CellOffset(row, 0), static_cast<std::uint8_t>('A' + row), 0x07);
  }
  f.At(24, 0);
  f.dos.WriteText("\r\n");
  EXPECT_EQ(f.display.ShownChar(0, 0), 'B');
  EXPECT_EQ(f.display.ShownChar(23, 0), 'Y');
  EXPECT_EQ(f.display.ShownChar(24, 0), ' ');
  EXPECT_EQ(f.display.Cursor().row, 24);
}

TEST(DosConsole, BellIsLoggedAndDollarEndsText) {
  Fixture f;
  f.dos.WriteDollarText("ab\acd$ef");
  EXPECT_EQ(f.backend.Bells(), 1);
  EXPECT_EQ(f.backend.ConsoleLog(), "ab\acd");
  EXPECT_EQ(f.display.ShownChar(0, 3), 'd');
}

TEST(DosConsole, MonochromeModeWritesTheMonochromeBuffer) {
  Fixture f;
  f.display.SetMode(ModeMonochrome);
  f.dos.WriteText("M");
  EXPECT_EQ(f.display.Mono().Load(0), 'M');
  EXPECT_NE(f.display.Colour().Load(0), 'M');
}

}  // namespace
}  // namespace pc
