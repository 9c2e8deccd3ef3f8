// The one teletype: DOS's console output keeps the cells' attributes, and
// tormex's text writes its own; a scroll's new bottom row follows suit.
#include "platform/teletype.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"

namespace pc {
namespace {

struct Screen {
  ScriptedBackend backend;
  Machine machine{backend};
  Display& display = machine.display();

  // Every row in its own attribute (10h + row), holding the row's letter.
  Screen() {
    for (int row = 0; row < ScreenRows; ++row) {
      for (int column = 0; column < ScreenColumns; ++column) {
        display.Colour().StoreCell(CellOffset(row, column), static_cast<std::uint8_t>('A' + row),
                                   static_cast<std::uint8_t>(0x10 + row));
      }
    }
  }
  void Write(std::string_view text, std::optional<std::uint8_t> attribute) {
    for (const char c : text) {
      Teletype(display, machine.speaker(), static_cast<std::uint8_t>(c), attribute);
    }
  }
};

TEST(Teletype, AScrollGivesTheNewBottomRowTheRightAttribute) {
  // Row 25 is in attribute 28h, but for the cell under the cursor when the
  // screen scrolls (column 41 after a line feed, column 1 after the wrap).
  struct Case {
    const char* name;
    int column;  // where the cursor stands on the last row
    const char* text;
    std::optional<std::uint8_t> attribute;
    std::uint8_t bottom_row_attribute;
  };
  const Case cases[] = {
      {"line feed keeps the attribute under the cursor", 40, "\n", std::nullopt, 0x5A},
      {"line feed with an attribute", 40, "\n", 0x4F, 0x4F},
      {"wrap past column 80 keeps the attribute under the cursor", 79, "x", std::nullopt, 0x5B},
      {"wrap past column 80 with an attribute", 79, "x", 0x1E, 0x1E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.display.Colour().StoreCell(CellOffset(24, 40), 'Y', 0x5A);
    screen.display.Colour().StoreCell(CellOffset(24, 0), 'Y', 0x5B);
    screen.display.Cursor() = {24, c.column, true, CursorShape::Underline};
    screen.Write(c.text, c.attribute);
    EXPECT_EQ(screen.display.ShownChar(0, 0), 'B') << "the whole screen moved up";
    EXPECT_EQ(screen.display.ShownChar(23, 1), 'Y');
    for (int column = 0; column < ScreenColumns; ++column) {
      ASSERT_EQ(screen.display.ShownChar(24, column), ' ') << column;
      ASSERT_EQ(screen.display.ShownAttr(24, column), c.bottom_row_attribute) << column;
    }
    EXPECT_EQ(screen.display.Cursor().row, 24);
  }
}

TEST(Teletype, ACharacterTakesTheAttributeOnlyWhenGivenOne) {
  Screen screen;
  screen.display.Cursor() = {3, 10, true, CursorShape::Underline};
  screen.Write("ab", std::nullopt);
  screen.Write("cd", 0x4E);
  EXPECT_EQ(screen.display.ShownAttr(3, 11), 0x13) << "b kept its cell's attribute";
  EXPECT_EQ(screen.display.ShownAttr(3, 12), 0x4E);
  EXPECT_EQ(screen.display.ShownChar(3, 13), 'd');
  EXPECT_EQ(screen.display.ShownAttr(3, 13), 0x4E);
  EXPECT_EQ(screen.display.Cursor().column, 14);
}

}  // namespace
}  // namespace pc
