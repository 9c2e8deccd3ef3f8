#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/display.h"
#include "tests/screens/render_fixture.h"

namespace screens {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CopyCase {
  const char* name;
  std::uint8_t mode;
  bool characters_only;  // DrawChars; otherwise DrawCells
  Bytes record;
  std::uint16_t cell_offset;
  std::vector<Cells> expected;
};

const CopyCase CopyCases[] = {
    {"cells, 2x2 at row 1 column 1",
     pc::ModeColour80,
     false,
     Record(2, 2, 8, {'a', 0x1E, 'b', 0x2F, 'c', 0x1E, 'd', 0x2F}),
     162,
     {{162, "a", 0x1E}, {164, "b", 0x2F}, {322, "c", 0x1E}, {324, "d", 0x2F}}},
    {"cells on the monochrome buffer",
     pc::ModeMonochrome,
     false,
     Record(1, 2, 4, {'a', 0x70, 'b', 0x07}),
     0,
     {{0, "a", 0x70}, {160, "b", 0x07}}},
    {"characters keep the screen's attributes",
     pc::ModeColour80,
     true,
     Record(3, 2, 6, Bytes{'a', 'b', 'c', 'd', 'e', 'f'}),
     0,
     {{0, "abc", 0}, {160, "def", 0}}},
    {"characters on the monochrome buffer",
     pc::ModeMonochrome,
     true,
     Record(2, 1, 2, {'x', 'y'}),
     4,
     {{4, "xy", 0}}},
    {"width 0 draws nothing", pc::ModeColour80, false, Record(0, 5, 2, {'a', 0x07}), 0, {}},
    {"depth 0 draws nothing", pc::ModeColour80, true, Record(5, 0, 2, {'a', 'b'}), 0, {}},
    {"length 0 draws nothing", pc::ModeColour80, false, Record(1, 1, 0, {'a', 0x07}), 0, {}},
    {"a block whose data runs out stops there",
     pc::ModeColour80,
     false,
     Record(3, 3, 18, {'a', 0x07, 'b', 0x07, 'c'}),
     0,
     {{0, "ab", 0x07}}},
};

TEST(BlockCopies, CopyRowsOfCellsOrCharacters) {
  for (const CopyCase& c : CopyCases) {
    RenderRun run;
    run.Draw(c.mode, [&] {
      const CrunchedImage image{c.record};
      c.characters_only ? DrawChars(image, c.cell_offset) : DrawCells(image, c.cell_offset);
    });
    pc::VideoBuffer& drawn = c.mode == pc::ModeMonochrome ? run.Mono() : run.Colour();
    pc::VideoBuffer& other = c.mode == pc::ModeMonochrome ? run.Colour() : run.Mono();
    EXPECT_EQ(Differences(drawn, c.expected, c.characters_only), "") << c.name;
    EXPECT_EQ(Differences(other, {}), "") << c.name;
  }
}

TEST(BlockCopies, UnsupportedModeDrawsNothing) {
  RenderRun run;
  run.Draw(pc::ModeColour40, [&] {
    const Bytes record = Record(1, 1, 2, {'a', 0x07});
    DrawCells(CrunchedImage{record}, 1000);
    DrawChars(CrunchedImage{record}, 1000);
  });
  EXPECT_EQ(run.backend.ConsoleLog(), "Unsupported Video Mode\r\nUnsupported Video Mode\r\n");
  EXPECT_EQ(run.Colour().Load(1000), MarkChar);
}

TEST(GetScreenAddress, GivesTheBufferOfTheMode) {
  enum class Buffer { Colour, Mono, None };
  struct AddressCase {
    std::uint8_t mode;
    Buffer buffer;
  };
  for (const AddressCase& c :
       {AddressCase{pc::ModeColour80, Buffer::Colour}, AddressCase{pc::ModeMono80, Buffer::Colour},
        AddressCase{pc::ModeMonochrome, Buffer::Mono},
        AddressCase{pc::ModeColour40, Buffer::None}}) {
    RenderRun run;
    pc::VideoBuffer* address = &run.Colour();
    run.Draw(c.mode, [&] { GetScreenAddress(address); });
    pc::Display& display = run.machine.display();
    const pc::VideoBuffer* expected = c.buffer == Buffer::Colour ? &display.Colour()
                                      : c.buffer == Buffer::Mono ? &display.Mono()
                                                                 : nullptr;
    EXPECT_EQ(address, expected) << int{c.mode};
    EXPECT_EQ(run.backend.ConsoleLog().empty(), c.buffer != Buffer::None) << int{c.mode};
  }
}

}  // namespace
}  // namespace screens
