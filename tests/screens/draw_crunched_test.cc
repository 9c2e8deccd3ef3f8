#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/display.h"
#include "tests/screens/render_fixture.h"

namespace screens {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Repeat(char character, int cells) {
  return std::string(static_cast<std::size_t>(cells), character);
}

// Bytes of a text, for building streams.
Bytes Text(const std::string& text) {
  return {text.begin(), text.end()};
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 85-character row: 80 "a", then "bcdef" spilling into the next row,
// whose own "XYZ" then overwrites the first three of them.
const Bytes LongRow = Bytes{0x07} + Text(Repeat('a', 80) + "bcdef") + Bytes{0x18} + Text("XYZ");

struct DrawCase {
  const char* name;
  std::vector<std::uint8_t> record;
  std::uint16_t cell_offset;
  std::vector<Cells> expected;  // everything else keeps the marker
};

const DrawCase DrawCases[] = {
    {"count 0 draws one cell",
     StreamRecord({0x07, 0x19, 0x00, 0x1A, 0x00, 'x'}),
     0,
     {{0, " x", 0x07}}},
    {"count 255 draws 256 cells",
     StreamRecord({0x07, 0x1A, 0xFF, 'A'}),
     0,
     {{0, Repeat('A', 256), 0x07}}},
    {"blank run of 256", StreamRecord({0x0C, 0x19, 0xFF}), 0, {{0, Repeat(' ', 256), 0x0C}}},
    {"a character before any colour is black on black", StreamRecord({'A'}), 0, {{0, "A", 0x00}}},
    {"background keeps blink and foreground",
     StreamRecord({0x0E, 0x1B, 0x14, 'A'}),
     0,
     {{0, "A", 0xCE}}},
    {"two blink toggles cancel", StreamRecord({0x0E, 0x1B, 0x1B, 'A'}), 0, {{0, "A", 0x0E}}},
    {"background alone leaves foreground",
     StreamRecord({0x17, 0x09, 0x11, 'A'}),
     0,
     {{0, "A", 0x19}}},
    {"codes 1Ch-1Fh change nothing",
     StreamRecord({0x07, 0x1C, 0x1D, 0x1E, 0x1F, 'A'}),
     0,
     {{0, "A", 0x07}}},
    {"codes 1Ch-1Fh take one byte each from the count",
     Record(80, 25, 5, {0x07, 0x1C, 0x1D, 0x1E, 0x1F, 'A'}),
     0,
     {}},
    {"A on row 0, B on row 1",
     StreamRecord({0x07, 0x10, 'A', 0x18, 'B'}),
     0,
     {{pc::CellOffset(0, 0), "A", 0x07}, {pc::CellOffset(1, 0), "B", 0x07}}},
    {"a row of 85 spills into the next row",
     StreamRecord(LongRow),
     0,
     {{pc::CellOffset(0, 0), Repeat('a', 80), 0x07}, {pc::CellOffset(1, 0), "XYZef", 0x07}}},
    {"two new-row codes leave a row untouched",
     StreamRecord({0x07, 'A', 0x18, 0x18, 'B'}),
     0,
     {{pc::CellOffset(0, 0), "A", 0x07}, {pc::CellOffset(2, 0), "B", 0x07}}},
    {"cell offset 160 draws one row lower",
     StreamRecord({0x07, 0x10, 'A', 0x18, 'B'}),
     160,
     {{pc::CellOffset(1, 0), "A", 0x07}, {pc::CellOffset(2, 0), "B", 0x07}}},
    {"cell offset inside a row: new rows keep the column",
     StreamRecord({0x07, 'A', 0x18, 'B'}),
     static_cast<std::uint16_t>(pc::CellOffset(3, 10)),
     {{pc::CellOffset(3, 10), "A", 0x07}, {pc::CellOffset(4, 10), "B", 0x07}}},
    {"a character run draws codes below 20h",
     StreamRecord({0x07, 0x1A, 0x02, 0x03}),
     0,
     {{0, "\x03\x03\x03", 0x07}}},
    {"length 0 draws nothing", Record(80, 25, 0, {0x07, 'A'}), 0, {}},
    {"a blank run without its count is dropped",
     StreamRecord({0x07, 'A', 0x19}),
     0,
     {{0, "A", 0x07}}},
    {"a character run without its character is dropped",
     StreamRecord({0x07, 'A', 0x1A, 0x05}),
     0,
     {{0, "A", 0x07}}},
    {"a run cut off by the length is dropped, not read past it",
     Record(80, 25, 4, {0x07, 'A', 0x1A, 0x02, 'C'}),
     0,
     {{0, "A", 0x07}}},
    {"a length beyond the record stops at the record's end",
     Record(80, 25, 500, {0x07, 'A', 'B'}),
     0,
     {{0, "AB", 0x07}}},
    {"a short record has no data", Bytes{0x50, 0x00, 0x19}, 0, {}},
    {"cells past the buffer's end are dropped",
     StreamRecord({0x07, 'A', 'B'}),
     32766,
     {{32766, "A", 0x07}}},
};

TEST(DrawCrunched, DecodesEveryCodeIntoTheColourBuffer) {
  for (const DrawCase& c : DrawCases) {
    RenderRun run;
    run.Draw(pc::ModeColour80, [&] { DrawCrunched(CrunchedImage{c.record}, c.cell_offset); });
    EXPECT_EQ(Differences(run.Colour(), c.expected), "") << c.name;
    EXPECT_EQ(Differences(run.Mono(), {}), "") << c.name;
    EXPECT_EQ(run.backend.ConsoleLog(), "") << c.name;
  }
}

TEST(DrawCrunched, ModeSevenDrawsIntoTheMonochromeBufferWithoutWaits) {
  const Bytes record = StreamRecord({0x07, 0x10, 'A', 0x18, 0x1A, 0x03, 'B'});
  const std::vector<Cells> expected = {{pc::CellOffset(0, 0), "A", 0x07},
                                       {pc::CellOffset(1, 0), "BBBB", 0x07}};
  // The status register's beam moves on at every read; a vertical retrace
  // shows on every 16th. Starting just after one, the next one comes on the
  // 16th read after the draw only if the draw read nothing.
  struct ModeCase {
    std::uint8_t mode;
    bool reads_status;
  };
  for (const ModeCase& m : {ModeCase{pc::ModeMonochrome, false}, ModeCase{pc::ModeColour80, true},
                            ModeCase{pc::ModeMono80, true}}) {
    RenderRun run;
    int reads_to_vertical = 0;
    run.Draw(m.mode, [&] {
      pc::Display& display = pc::Current().display();
      while ((display.ReadStatus() & pc::StatusVerticalRetrace) == 0) {
      }
      DrawCrunched(CrunchedImage{record}, 0);
      do ++reads_to_vertical;
      while ((display.ReadStatus() & pc::StatusVerticalRetrace) == 0);
    });
    pc::VideoBuffer& drawn = m.mode == pc::ModeMonochrome ? run.Mono() : run.Colour();
    pc::VideoBuffer& other = m.mode == pc::ModeMonochrome ? run.Colour() : run.Mono();
    EXPECT_EQ(Differences(drawn, expected), "") << int{m.mode};
    EXPECT_EQ(Differences(other, {}), "") << int{m.mode};
    EXPECT_EQ(reads_to_vertical != 16, m.reads_status) << int{m.mode};
  }
}

TEST(DrawCrunched, UnsupportedModesPrintTheMessageAndDrawNothing) {
  const Bytes record = StreamRecord({0x07, 0x10, 'A', 0x18, 'B'});
  for (const int mode_number : {0, 1, 4, 6, 0x0D, 0x13}) {
    const auto mode = static_cast<std::uint8_t>(mode_number);
    RenderRun run;
    run.Draw(mode, [&] {
      pc::Current().display().Cursor() = {.row = 20, .column = 0};
      DrawCrunched(CrunchedImage{record}, 0);
    });
    EXPECT_EQ(run.backend.ConsoleLog(), "Unsupported Video Mode\r\n") << int{mode};
    // The message stands on the cursor's row, over the marked screen; the
    // picture's rows are untouched.
    EXPECT_EQ(
        Differences(run.Colour(), {{pc::CellOffset(20, 0), "Unsupported Video Mode", MarkAttr}}),
        "")
        << int{mode};
    EXPECT_EQ(Differences(run.Mono(), {}), "") << int{mode};
    EXPECT_EQ(run.machine.display().Cursor().row, 21) << int{mode};
  }
}

TEST(DrawCrunched, TheModeIsReadAtEveryCall) {
  const Bytes record = StreamRecord({0x07, 'A'});
  RenderRun run;
  run.Draw(pc::ModeMonochrome, [&] {
    DrawCrunched(CrunchedImage{record}, 0);
    pc::Current().display().SetMode(pc::ModeColour80);
    DrawCrunched(CrunchedImage{record}, 2);
  });
  EXPECT_EQ(Differences(run.Mono(), {{0, "A", 0x07}}), "");
  EXPECT_EQ(Differences(run.Colour(), {{2, "A", 0x07}}), "");
}

}  // namespace
}  // namespace screens
