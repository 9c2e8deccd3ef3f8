#include "tools/crunch/screen_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/sauce/record.h"

namespace crunch {
namespace {

// A cleared screen with "ab" on row 0 and a red "c" at row 2, column 79.
ScreenCells SmallScreen() {
  ScreenCells cells(80 * 25 * 2);
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    cells[at] = ' ';
    cells[at + 1] = 0x07;
  }
  cells[0] = 'a';
  cells[2] = 'b';
  cells[(2 * 80 + 79) * 2] = 'c';
  cells[(2 * 80 + 79) * 2 + 1] = 0x0C;
  return cells;
}

const ArtInfo Info{
    .title = "zolty main menu", .author = "zolty", .group = "kovax", .date = "20240131"};

TEST(ScreenFiles, BinHoldsTheUsedRowsAndASoundTrailer) {
  const auto file = BinFile(SmallScreen(), Info);
  const sauce::Decoded decoded = sauce::DecodeTrailer(file);
  ASSERT_TRUE(decoded.trailer) << decoded.error;
  EXPECT_TRUE(sauce::CheckTrailer(*decoded.trailer).empty());
  const sauce::Record& record = decoded.trailer->record;
  EXPECT_EQ(record.file_size, 3u * 160u);
  EXPECT_EQ(record.data_type, 5);
  EXPECT_EQ(record.file_type, 40);
  EXPECT_EQ(record.title, "zolty main menu");
  EXPECT_EQ(record.date, "20240131");
  EXPECT_EQ(file.size(), 3u * 160u + 129u);
  EXPECT_EQ(file[3 * 160], 0x1A);
  EXPECT_EQ(file[(2 * 80 + 79) * 2 + 1], 0x0C);
}

TEST(ScreenFiles, AnsPlacesEachRowAndSetsItsColours) {
  const auto file = AnsFile(SmallScreen(), Info);
  const sauce::Decoded decoded = sauce::DecodeTrailer(file);
  ASSERT_TRUE(decoded.trailer) << decoded.error;
  EXPECT_TRUE(sauce::CheckTrailer(*decoded.trailer).empty());
  EXPECT_EQ(decoded.trailer->record.data_type, 1);
  EXPECT_EQ(decoded.trailer->record.file_type, 1);
  EXPECT_EQ(decoded.trailer->record.tinfo1, 80);
  EXPECT_EQ(decoded.trailer->record.tinfo2, 3);
  const std::string text(file.begin(), file.begin() + decoded.trailer->record.file_size);
  EXPECT_EQ(text, "\x1b[1;1H\x1b[0;37;40mab\x1b[2;1H\x1b[3;1H\x1b[0;37;40m" + std::string(79, ' ') +
                      "\x1b[0;1;31;40mc\x1b[0m\r\n");
}

}  // namespace
}  // namespace crunch
