#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/terminal/vterm_screen.h"

namespace pc {
namespace {

using terminal_test::EmulatedTerminal;

TerminalCaps Caps(ColourDepth depth, bool erase_keeps_colour = true, bool linux_console = false) {
  TerminalCaps caps;
  caps.colour = depth;
  caps.erase_keeps_colour = erase_keeps_colour;
  caps.linux_console = linux_console;
  return caps;
}

std::vector<std::uint8_t> Cells(const Display& display) {
  const std::uint8_t* data = display.Current().Data();
  return {data, data + ShownBytes};
}

void Fill(Display& display, std::uint8_t character, std::uint8_t attribute) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      display.Current().StoreCell(CellOffset(row, column), character, attribute);
    }
  }
}

void Print(Display& display, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    display.Current().StoreCell(CellOffset(row, column++), static_cast<std::uint8_t>(c), attribute);
  }
}

// Rows 1-24 up by one, as the PC's teletype scrolls its window.
void ScrollWindow(Display& display, std::uint8_t blank_attribute) {
  display.Current().ScrollUp(0, 23, blank_attribute);
}

// A terminal under test: what the renderer knows and what the emulator shows.
struct Screen {
  explicit Screen(const TerminalCaps& terminal_caps)
      : caps(terminal_caps), terminal(ScreenRows, ScreenColumns, terminal_caps.colour) {}

  std::string Render(const Display& display) {
    const std::string bytes = RenderFrame(state, FrameOf(display, caps, true), caps);
    terminal.Feed(bytes);
    return bytes;
  }
  std::string Difference(const Display& display) const {
    return terminal.DifferenceFrom(Cells(display), display.Cursor(),
                                   display.Mode() == ModeMonochrome);
  }

  TerminalCaps caps;
  TerminalState state;
  EmulatedTerminal terminal;
};

// Every code in every attribute, somewhere on the screen.
void DrawEverything(Display& display) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const int index = row * ScreenColumns + column;
      display.Current().StoreCell(CellOffset(row, column), static_cast<std::uint8_t>(index),
                                  static_cast<std::uint8_t>(index * 7 / 5));
    }
  }
}

TEST(Renderer, FirstFrameShowsEveryGlyphAndColourInEachColourDepth) {
  const struct {
    const char* name;
    TerminalCaps caps;
  } rows[] = {
      {"24-bit", Caps(ColourDepth::TrueColour)},
      {"256 colours", Caps(ColourDepth::Palette256)},
      {"16 colours", Caps(ColourDepth::Ansi16)},
      {"8 colours and bold", Caps(ColourDepth::Ansi8)},
      {"Linux console", Caps(ColourDepth::Ansi8, true, true)},
      {"no erase colour", Caps(ColourDepth::TrueColour, false)},
  };
  for (const auto& row : rows) {
    Display display;
    DrawEverything(display);
    display.Cursor() = {12, 40, true, CursorShape::Underline};
    Screen screen(row.caps);
    screen.Render(display);
    EXPECT_EQ(screen.Difference(display), "") << row.name;
  }
}

// The margin beyond the PC's screen is black, as the PC's border was.
TEST(Renderer, ALargerTerminalHasABlackMargin) {
  Display display;
  Fill(display, ' ', 0x17);
  Print(display, 0, 0, "blue screen", 0x1F);
  TerminalCaps caps = Caps(ColourDepth::TrueColour);
  caps.columns = 100;
  caps.rows = 30;
  TerminalState state;
  EmulatedTerminal terminal(30, 100, caps.colour);
  terminal.Feed(RenderFrame(state, FrameOf(display, caps, true), caps));
  EXPECT_EQ(terminal.DifferenceFrom(Cells(display), display.Cursor()), "");
  for (const auto& [row, column] : {std::pair{0, 80}, {24, 99}, {25, 0}, {29, 99}}) {
    EXPECT_FALSE(terminal.Cell(row, column).default_background) << row << "," << column;
    EXPECT_EQ(terminal.Cell(row, column).background, 0x000000u) << row << "," << column;
  }
  // A scroll brings rows in blank right across; their margin stays black.
  for (const bool erase_keeps_colour : {true, false}) {
    caps.erase_keeps_colour = erase_keeps_colour;
    for (int row = 0; row < ScreenRows; ++row) {
      std::string text = "line " + std::to_string(row) + ":";
      while (text.size() < ScreenColumns) text += " scrolls";
      Print(display, row, 0, text.substr(0, ScreenColumns), 0x1E);
    }
    TerminalState shown;
    EmulatedTerminal scrolled(30, 100, caps.colour);
    scrolled.Feed(RenderFrame(shown, FrameOf(display, caps, true), caps));
    ScrollWindow(display, 0x17);
    ScrollWindow(display, 0x17);
    const std::string bytes = RenderFrame(shown, FrameOf(display, caps, true), caps);
    scrolled.Feed(bytes);
    EXPECT_NE(bytes.find("\x1b[r"), std::string::npos) << "no scroll region";
    EXPECT_EQ(scrolled.DifferenceFrom(Cells(display), display.Cursor()), "");
    for (const int row : {0, 21, 22, 23, 24}) {
      EXPECT_FALSE(scrolled.Cell(row, 90).default_background) << row << " " << erase_keeps_colour;
      EXPECT_EQ(scrolled.Cell(row, 90).background, 0x000000u) << row << " " << erase_keeps_colour;
    }
  }
}

TEST(Renderer, ExactCgaColoursIn24Bit) {
  const TerminalCaps caps = Caps(ColourDepth::TrueColour);
  EXPECT_EQ(PenChange(std::nullopt, 0x06, caps), "\x1b[0;38;2;170;85;0;48;2;0;0;0m");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x17, caps), "\x1b[48;2;0;0;170m");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x87, caps), "\x1b[5m");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x07, caps), "");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x07, Caps(ColourDepth::Palette256)), "");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x0E, Caps(ColourDepth::Palette256)), "\x1b[38;5;227m");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x0C, Caps(ColourDepth::Ansi16)), "\x1b[91m");
  EXPECT_EQ(PenChange(Pen{0x07}, 0x0C, Caps(ColourDepth::Ansi8)), "\x1b[1;31m");
  EXPECT_EQ(PenChange(Pen{0x0C}, 0x04, Caps(ColourDepth::Ansi8)), "\x1b[22;31m");
}

TEST(Renderer, NothingChangedSendsNothing) {
  Display display;
  Fill(display, ' ', 0x07);
  Screen screen(Caps(ColourDepth::TrueColour));
  screen.Render(display);
  EXPECT_EQ(screen.Render(display), "");
}

TEST(Renderer, AnEchoedCharacterAtTheCursorIsOneByte) {
  Display display;
  Fill(display, ' ', 0x07);
  Print(display, 10, 0, "Name? ", 0x07);
  display.Cursor() = {10, 6, true, CursorShape::Underline};
  Screen screen(Caps(ColourDepth::TrueColour));
  screen.Render(display);

  display.Current().StoreCell(CellOffset(10, 6), 'x', 0x07);
  display.Cursor().column = 7;
  EXPECT_EQ(screen.Render(display), "x");
  EXPECT_EQ(screen.Difference(display), "");
}

TEST(Renderer, ACharacterAwayFromTheCursorTakesACursorMove) {
  Display display;
  Fill(display, ' ', 0x07);
  display.Cursor() = {0, 0, false, CursorShape::Underline};
  Screen screen(Caps(ColourDepth::TrueColour));
  screen.Render(display);

  display.Current().StoreCell(CellOffset(13, 20), '*', 0x07);
  const std::string bytes = screen.Render(display);
  EXPECT_EQ(bytes, "\x1b[14;21H*");
  EXPECT_EQ(screen.Difference(display), "");
}

TEST(Renderer, AScrollOfTheWindowIsSentAsAScroll) {
  for (const bool erase_keeps_colour : {true, false}) {
    Display display;
    Fill(display, ' ', 0x07);
    for (int row = 0; row < ScreenRows; ++row) {
      Print(display, row, 0, "Row " + std::to_string(row + 1) + " of the picture, with some text",
            row < 12 ? static_cast<std::uint8_t>(0x01 + row % 15) : std::uint8_t{0x07});
    }
    display.Cursor() = {23, 0, false, CursorShape::Underline};
    Screen screen(Caps(ColourDepth::TrueColour, erase_keeps_colour));
    screen.Render(display);

    ScrollWindow(display, 0x07);
    std::string bytes = screen.Render(display);
    EXPECT_EQ(screen.Difference(display), "");
    EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
    if (erase_keeps_colour) {
      EXPECT_LE(bytes.size(), 20u) << bytes;
    }

    Print(display, 23, 0, "the new line", 0x07);
    ScrollWindow(display, 0x07);
    bytes = screen.Render(display);
    EXPECT_EQ(screen.Difference(display), "");
    if (erase_keeps_colour) {
      EXPECT_LE(bytes.size(), 20u + 12u + 6u) << bytes;
    }
  }
}

// Rows first..last (from 0) move by count rows (up when positive); the
// rows that come in are blank in 07h.
void MoveRows(Display& display, int first, int last, int count) {
  VideoBuffer& buffer = display.Current();
  std::vector<std::uint8_t> rows(buffer.Data(), buffer.Data() + ShownBytes);
  for (int row = first; row <= last; ++row) {
    const int from = row + count;
    for (int column = 0; column < ScreenColumns; ++column) {
      const bool inside = from >= first && from <= last;
      const std::size_t at = CellOffset(from, column);
      buffer.StoreCell(CellOffset(row, column), inside ? rows[at] : ' ',
                       inside ? rows[at + 1] : 0x07);
    }
  }
}

// A scroll of any region by any count goes as a scroll, not a redraw: the
// whole screen (tormex's teletype), the window, part of the screen, down.
TEST(Renderer, ScrollsOfAnyRegionAndCountAreSentAsScrolls) {
  struct Case {
    int first, last, count;
    std::size_t most_bytes;
  };
  const Case cases[] = {
      {0, 24, 1, 12}, {0, 23, 1, 20}, {0, 23, 3, 22}, {5, 20, -2, 24}, {10, 24, 5, 24},
  };
  for (const Case& c : cases) {
    Display display;
    Fill(display, ' ', 0x07);
    for (int row = 0; row < ScreenRows; ++row) {
      Print(display, row, 0, "Row " + std::to_string(row + 1) + " of the picture, with some text",
            static_cast<std::uint8_t>(0x01 + row % 15));
    }
    display.Cursor() = {0, 0, false, CursorShape::Underline};
    Screen screen(Caps(ColourDepth::TrueColour));
    screen.Render(display);
    MoveRows(display, c.first, c.last, c.count);
    const std::string bytes = screen.Render(display);
    const std::string rows =
        std::to_string(c.first) + "-" + std::to_string(c.last) + " by " + std::to_string(c.count);
    EXPECT_EQ(screen.Difference(display), "") << rows;
    EXPECT_LE(bytes.size(), c.most_bytes) << rows << ": " << bytes;
  }
}

// A change to a mostly blank screen clears and redraws, or clears from a
// row on, when that is shorter than the difference.
TEST(Renderer, AChangeToAMostlyBlankScreenComesFromAClear) {
  struct Case {
    const char* name;
    int text_row;  // the one line left on the new screen
    std::string_view clear;
  };
  const Case cases[] = {{"a line at the top", 0, "\x1b[2J"},
                        {"a line below the picture", 12, "\x1b[J"}};
  for (const Case& c : cases) {
    Display display;
    DrawEverything(display);
    for (int row = 0; row < c.text_row; ++row) Print(display, row, 0, std::string(80, '#'), 0x1E);
    display.Cursor() = {0, 0, false, CursorShape::Underline};
    Screen screen(Caps(ColourDepth::TrueColour));
    screen.Render(display);
    for (int row = c.text_row; row < ScreenRows; ++row) {
      Print(display, row, 0, std::string(80, ' '), 0x07);
    }
    Print(display, c.text_row, 0, "Thank you", 0x07);
    const std::string bytes = screen.Render(display);
    EXPECT_EQ(screen.Difference(display), "") << c.name;
    EXPECT_NE(bytes.find(c.clear), std::string::npos) << c.name << ": " << bytes;
    EXPECT_LE(bytes.size(), 56u) << c.name << ": " << bytes;
  }
}

// Where another way is shorter than the plain difference by a single byte,
// that way is sent: a way whose bytes were counted one too many, or one
// passed over, would lose to the difference here.
TEST(Renderer, AWayOneByteShorterThanTheDifferenceIsSent) {
  struct Text {
    int row, column;
    std::string_view text;
  };
  struct Case {
    const char* name;
    std::vector<Text> before;  // on a blank screen
    std::vector<Text> after;   // then written over it
    HardwareCursor cursor;
    std::string_view bytes;
  };
  const Case cases[] = {
      // The difference: "\x1b[4;10H\x1b[71X" (12 bytes) in place of the region's 11.
      {"a line removed by a scroll down of the rows above it",
       {{3, 9, "Press any key"}, {20, 9, "zolty"}},
       {{3, 9, "             "}, {9, 5, "AAAAAAAA"}},
       {15, 75, true, CursorShape::Underline},
       "\x1b[1;4r\x1bM\x1b[r\x1b[10;6HAAAAAAAA\x1b[16;76H\x1b[3 q\x1b[?25h"},
      // The difference: "\x1b[9D\x1b[71X\x1b[4B" (13 bytes) in place of "\r\x1b[J\x1b[19;10H".
      {"a line removed by a clear from its row",
       {{14, 9, "abcdefghi"}},
       {{14, 9, "         "}, {18, 9, std::string_view("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB")}},
       {19, 35, true, CursorShape::Underline},
       "\r\x1b[J\x1b[19;10HBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\r\n\x1b[35C\x1b[3 q\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Display display;
    Fill(display, ' ', 0x07);
    for (const Text& text : c.before) Print(display, text.row, text.column, text.text, 0x07);
    display.Cursor() = {0, 0, false, CursorShape::Underline};
    Screen screen(Caps(ColourDepth::TrueColour));
    screen.Render(display);
    for (const Text& text : c.after) Print(display, text.row, text.column, text.text, 0x07);
    display.Cursor() = c.cursor;
    EXPECT_EQ(screen.Render(display), c.bytes) << c.name;
    EXPECT_EQ(screen.Difference(display), "") << c.name;
  }
}

TEST(Renderer, CursorShownHiddenAndShaped) {
  Display display;
  Fill(display, ' ', 0x07);
  display.Cursor() = {5, 5, false, CursorShape::Underline};
  for (const bool linux_console : {false, true}) {
    TerminalCaps caps =
        Caps(linux_console ? ColourDepth::Ansi8 : ColourDepth::Ansi16, true, linux_console);
    if (linux_console) caps.cursor = CursorStyle::LinuxConsole;
    Screen screen(caps);
    EXPECT_NE(screen.Render(display).find("\x1b[?25l"), std::string::npos);
    EXPECT_FALSE(screen.terminal.CursorVisible());

    display.Cursor() = {5, 6, true, CursorShape::HalfBlock};
    const std::string shown = screen.Render(display);
    EXPECT_EQ(shown, linux_console ? "\x1b[6;7H\x1b[?4c\x1b[?25h" : "\x1b[6;7H\x1b[1 q\x1b[?25h");
    EXPECT_EQ(screen.Difference(display), "");

    display.Cursor().shape = CursorShape::Underline;
    EXPECT_EQ(screen.Render(display), linux_console ? "\x1b[?2c" : "\x1b[3 q");
    display.Cursor() = {5, 5, false, CursorShape::Underline};
  }
}

TEST(Renderer, MonochromeAttributesShowAsNormalBrightReverseAndBlink) {
  Display display;
  display.SetMode(ModeMonochrome);
  Fill(display, ' ', 0x07);
  Print(display, 0, 0, "normal", 0x07);
  Print(display, 1, 0, "bright", 0x0F);
  Print(display, 2, 0, "reverse", 0x70);
  Print(display, 3, 0, "blink", 0x87);
  Screen screen(Caps(ColourDepth::TrueColour));
  screen.Render(display);
  EXPECT_EQ(screen.Difference(display), "");
  EXPECT_TRUE(screen.terminal.Cell(4, 0).character == U' ');
}

TEST(Renderer, TheRendererBlinksWhereTheTerminalCannot) {
  Display display;
  Fill(display, ' ', 0x07);
  Print(display, 3, 3, "ALERT", 0x8C);
  TerminalCaps caps = Caps(ColourDepth::TrueColour);
  caps.blink = BlinkBy::Renderer;
  TerminalState state;
  EmulatedTerminal terminal(ScreenRows, ScreenColumns, caps.colour);
  const Frame on = FrameOf(display, caps, true);
  EXPECT_TRUE(on.blinks);
  terminal.Feed(RenderFrame(state, on, caps));
  EXPECT_EQ(terminal.Cell(3, 3).character, U'A');
  EXPECT_FALSE(terminal.Cell(3, 3).blink);
  terminal.Feed(RenderFrame(state, FrameOf(display, caps, false), caps));
  EXPECT_EQ(terminal.Cell(3, 3).character, U' ');
  EXPECT_EQ(terminal.Cell(3, 3).background, 0u);
}

TEST(Renderer, SynchronizedUpdateAroundLargeFramesOnly) {
  Display display;
  Fill(display, ' ', 0x07);
  TerminalCaps caps = Caps(ColourDepth::TrueColour);
  caps.synchronized_update = true;
  Screen screen(caps);
  DrawEverything(display);
  const std::string first = screen.Render(display);
  EXPECT_EQ(first.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  display.Current().StoreCell(CellOffset(0, 0), 'x', 0x07);
  EXPECT_EQ(screen.Render(display).find("2026"), std::string::npos);
}

// Any run of screens, drawn one after another, shows as the PC showed it.
TEST(Renderer, RandomRunsOfScreensAlwaysShowExactly) {
  std::mt19937 random(1234);
  for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256,
                                  ColourDepth::Ansi16, ColourDepth::Ansi8}) {
    for (const bool erase_keeps_colour : {true, false}) {
      Display display;
      Screen screen(Caps(depth, erase_keeps_colour));
      for (int frame = 0; frame < 150; ++frame) {
        const int action = static_cast<int>(random() % 6);
        if (action == 0 && random() % 2 == 0) {
          ScrollWindow(display, static_cast<std::uint8_t>(random() % 128));
        } else if (action == 0) {
          const int first = static_cast<int>(random() % ScreenRows);
          const int last = first + static_cast<int>(random() % (ScreenRows - first));
          const int count = static_cast<int>(random() % 7) - 3;
          MoveRows(display, first, last, count);
        } else if (action == 1) {
          Fill(display, ' ', static_cast<std::uint8_t>(random()));
        } else {
          const int changes = static_cast<int>(random() % 40);
          for (int i = 0; i < changes; ++i) {
            const auto offset = static_cast<std::size_t>(random() % (ShownBytes / 2)) * 2;
            display.Current().StoreCell(
                offset, static_cast<std::uint8_t>(random()),
                static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x07));
          }
        }
        display.Cursor() = {static_cast<int>(random() % ScreenRows),
                            static_cast<int>(random() % ScreenColumns), random() % 2 == 0,
                            random() % 2 == 0 ? CursorShape::Underline : CursorShape::HalfBlock};
        const std::string bytes = screen.Render(display);
        for (const char c : bytes) {
          const auto byte = static_cast<unsigned char>(c);
          ASSERT_TRUE(byte >= 0x20 || byte == 0x1B || byte == '\r' || byte == '\n' || byte == '\b')
              << "control byte " << int{byte} << " in frame " << frame;
        }
        ASSERT_EQ(screen.Difference(display), "") << "frame " << frame;
      }
    }
  }
}

// A terminal one row short shows 24 of the PC's rows, from row 1 or row 2,
// whatever the frames do: nothing ever lands on a 25th row, and no scroll
// reaches past the terminal's last row.
TEST(Renderer, ATerminalOneRowShortShowsTheViewportsRowsExactly) {
  std::mt19937 random(29);
  for (const bool erase_keeps_colour : {true, false}) {
    TerminalCaps caps = Caps(ColourDepth::Palette256, erase_keeps_colour);
    caps.rows = ScreenRows - 1;
    EmulatedTerminal terminal(ScreenRows - 1, ScreenColumns, caps.colour);
    TerminalState state;
    Display display;
    Fill(display, ' ', 0x07);
    for (int row = 0; row < ScreenRows; ++row) {
      Print(display, row, 0, "Row " + std::to_string(row + 1) + " of the picture", 0x07);
    }
    for (int frame = 0; frame < 200; ++frame) {
      const int action = static_cast<int>(random() % 4);
      if (action == 0) {
        display.Current().ScrollUp(0, static_cast<int>(ScreenRows - 1 - random() % 2), 0x07);
        Print(display, ScreenRows - 2, 0, "Line " + std::to_string(frame), 0x07);
      } else if (action == 1) {
        const int first = static_cast<int>(random() % ScreenRows);
        const int last = first + static_cast<int>(random() % (ScreenRows - first));
        MoveRows(display, first, last, static_cast<int>(random() % 7) - 3);
      } else {
        const int changes = static_cast<int>(random() % 20);
        for (int i = 0; i < changes; ++i) {
          const auto offset = static_cast<std::size_t>(random() % (ShownBytes / 2)) * 2;
          display.Current().StoreCell(offset, static_cast<std::uint8_t>(random()),
                                      static_cast<std::uint8_t>(random()));
        }
      }
      display.Cursor() = {static_cast<int>(random() % ScreenRows),
                          static_cast<int>(random() % ScreenColumns), random() % 2 == 0,
                          CursorShape::Underline};
      const Viewport viewport{static_cast<int>(random() % 2), ScreenRows - 1};
      terminal.Feed(RenderFrame(state, FrameThrough(FrameOf(display, caps, true), viewport), caps));
      // What the viewport holds: its rows first, the cursor among them.
      std::vector<std::uint8_t> shown = Cells(display);
      shown.erase(shown.begin(), shown.begin() + viewport.top * RowBytes);
      shown.resize(ShownBytes);
      HardwareCursor cursor = display.Cursor();
      cursor.row -= viewport.top;
      cursor.visible = cursor.visible && cursor.row >= 0 && cursor.row < viewport.rows;
      ASSERT_EQ(terminal.DifferenceFrom(shown, cursor), "") << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace pc
