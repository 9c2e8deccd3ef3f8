#include "platform/video.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pc {
namespace {

TEST(VideoBuffer, StoresPastTheEndAreDropped) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  for (const Case& c : {Case{"colour", ColourBufferBytes}, Case{"mono", MonoBufferBytes}}) {
    VideoBuffer buffer(c.size);
    buffer.Store(c.size - 1, 0x41);
    buffer.Store(c.size, 0x42);
    buffer.Store(c.size + 1000000, 0x43);
    EXPECT_EQ(buffer.Load(c.size - 1), 0x41) << c.name;
    EXPECT_EQ(buffer.Load(c.size), 0xFF) << c.name;
    EXPECT_EQ(buffer.Size(), c.size) << c.name;
  }
}

TEST(VideoBuffer, StartsAsAModeSetLeavesIt) {
  for (const std::size_t size : {ColourBufferBytes, MonoBufferBytes}) {
    const VideoBuffer buffer(size);
    for (std::size_t offset = 0; offset < size; offset += 2) {
      ASSERT_EQ(buffer.Load(offset), ' ') << offset;
      ASSERT_EQ(buffer.Load(offset + 1), 0x07) << offset;
    }
  }
}

// A run of cells is stored as its cells one by one would be: short and
// long runs, from a cell's start and from its attribute byte, inside the
// buffer and across its end (where a lone character byte still lands).
TEST(VideoBuffer, CellsInOneRunAsCellByCell) {
  std::uint8_t text[11];
  for (std::size_t i = 0; i < sizeof text; ++i) text[i] = static_cast<std::uint8_t>(0x81 + 37 * i);
  const std::size_t size = MonoBufferBytes;
  for (const std::size_t offset : {std::size_t{0}, std::size_t{161}, size - 12, size - 7}) {
    for (std::size_t count = 0; count <= sizeof text; ++count) {
      VideoBuffer run(size), by_cell(size);
      run.StoreCells(offset, text, count, 0x1E);
      for (std::size_t i = 0; i < count; ++i) by_cell.StoreCell(offset + 2 * i, text[i], 0x1E);
      EXPECT_TRUE(std::equal(run.Data(), run.Data() + size, by_cell.Data()))
          << "offset " << offset << " count " << count;
    }
  }
}

TEST(VideoBuffer, ABlankRowStopsAtTheBuffersEnd) {
  VideoBuffer buffer(MonoBufferBytes);
  buffer.BlankRow(25, 0x70);  // offsets 4000-4159, of which 4000-4095 exist
  EXPECT_EQ(buffer.Load(3999), 0x07);
  EXPECT_EQ(buffer.Load(4000), ' ');
  EXPECT_EQ(buffer.Load(4001), 0x70);
  EXPECT_EQ(buffer.Load(4095), 0x70);
  EXPECT_EQ(buffer.Size(), MonoBufferBytes);
  buffer.BlankRow(-1, 0x70);
  buffer.BlankRow(1000, 0x70);
  EXPECT_EQ(buffer.Load(0), ' ');
  EXPECT_EQ(buffer.Load(1), 0x07);
}

// Rows blanked together and scrolled together give the bytes of the rules
// one row or one byte at a time, up to and past the buffer's end.
TEST(VideoBuffer, RowsInOnePieceAsRowByRowAndByteByByte) {
  const auto marked = [](std::size_t size) {
    VideoBuffer buffer(size);
    for (std::size_t offset = 0; offset < size; ++offset)
      buffer.Store(offset, static_cast<std::uint8_t>(offset * 7 + offset / 256));
    return buffer;
  };
  const auto same = [](const VideoBuffer& a, const VideoBuffer& b) {
    return std::equal(a.Data(), a.Data() + a.Size(), b.Data());
  };
  struct Rows {
    int first, last;
  };
  for (const std::size_t size : {MonoBufferBytes, std::size_t{4001}, ColourBufferBytes}) {
    for (const Rows rows : {Rows{0, 23}, Rows{1, 24}, Rows{20, 27}, Rows{-2, 3}, Rows{30, 40}}) {
      VideoBuffer blanked = marked(size), by_row = marked(size);
      blanked.BlankRows(rows.first, rows.last, 0x70);
      for (int row = rows.first; row <= rows.last; ++row) by_row.BlankRow(row, 0x70);
      EXPECT_TRUE(same(blanked, by_row)) << size << " rows " << rows.first << "-" << rows.last;
      if (rows.first < 0) continue;
      VideoBuffer scrolled = marked(size), by_byte = marked(size);
      scrolled.ScrollUp(rows.first, rows.last, 0x70);
      for (std::size_t offset = CellOffset(rows.first, 0); offset < CellOffset(rows.last, 0);
           ++offset)
        by_byte.Store(offset, by_byte.Load(offset + RowBytes));
      by_byte.BlankRow(rows.last, 0x70);
      EXPECT_TRUE(same(scrolled, by_byte)) << size << " scroll " << rows.first << "-" << rows.last;
    }
  }
}

TEST(Display, ShowsTheBufferOfTheCurrentMode) {
  Display display;
  EXPECT_EQ(display.Mode(), ModeColour80);
  display.Colour().StoreCell(CellOffset(24, 79), 'C', 0x1E);
  display.Mono().StoreCell(CellOffset(24, 79), 'M', 0x07);
  EXPECT_EQ(display.ShownChar(24, 79), 'C');
  EXPECT_EQ(display.ShownAttr(24, 79), 0x1E);
  display.SetMode(ModeMonochrome);
  EXPECT_EQ(display.ShownChar(24, 79), 'M');
  EXPECT_EQ(CellOffset(24, 79), 3998u);
}

TEST(Display, RetraceWaitsAlwaysEnd) {
  Display display;
  for (int cell = 0; cell < 1000; ++cell) {
    int reads = 0;
    while ((display.ReadStatus() & StatusRetrace) != 0) ASSERT_LT(++reads, 10);
    while ((display.ReadStatus() & (StatusRetrace | StatusVerticalRetrace)) == 0) {
      ASSERT_LT(++reads, 10);
    }
  }
  bool vertical_seen = false;
  for (int read = 0; read < 64; ++read)
    vertical_seen |= (display.ReadStatus() & StatusVerticalRetrace) != 0;
  EXPECT_TRUE(vertical_seen);
}

// Every eighth retrace is a vertical one. A wait begun while a retrace is
// under way lets it go by: seven waits from there end at the eighth retrace.
TEST(Display, ARetraceWaitLetsTheRetraceUnderWayGoBy) {
  Display display;
  ASSERT_EQ(display.ReadStatus(), 0) << "the picture; the first retrace comes next";
  std::uint8_t status = 0;
  for (int wait = 0; wait < 7; ++wait) {
    status = display.WaitForRetraceStart();
    ASSERT_NE(status & StatusRetrace, 0) << "wait " << wait << " ended outside a retrace";
    if (wait < 6) {
      ASSERT_EQ(status & StatusVerticalRetrace, 0) << "wait " << wait;
    }
  }
  EXPECT_NE(status & StatusVerticalRetrace, 0);
}

}  // namespace
}  // namespace pc
