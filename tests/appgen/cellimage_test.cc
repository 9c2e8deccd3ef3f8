#include <gtest/gtest.h>

#include <string>

#include "tools/cellimage/cell_art.h"
#include "tools/cellimage/cp437.h"
#include "tools/cellimage/exports.h"

namespace cellimage {
namespace {

const std::string Good =
    "# a test screen\n"
    "image TestArt 2\n"
    "blank 07\n"
    "key r 4E yellow on red\n"
    "key w 0F white\n"
    "chars\n"
    "░▒▓█ ¢\n"
    "hi\n"
    "colours\n"
    "rrrr w\n"
    "ww\n";

TEST(CellImage, LayersBecomeCellsAndShortRowsEndInBlanks) {
  const Parsed parsed = ParseCellArt(Good, "test.art");
  ASSERT_EQ(parsed.error, "");
  const CellArt& art = parsed.art;
  EXPECT_EQ(art.name, "TestArt");
  ASSERT_EQ(art.cells.size(), 320u);
  const std::uint8_t row1[] = {0xB0, 0x4E, 0xB1, 0x4E, 0xB2, 0x4E,
                               0xDB, 0x4E, ' ',  0x07, 0x9B, 0x0F};
  EXPECT_TRUE(std::equal(std::begin(row1), std::end(row1), art.cells.begin()));
  EXPECT_EQ(art.cells[160], 'h');
  EXPECT_EQ(art.cells[161], 0x0F);
  EXPECT_EQ(art.cells[318], ' ');
  EXPECT_EQ(art.cells[319], 0x07);
}

TEST(CellImage, RefusalsNameTheLine) {
  struct Case {
    std::string source;
    std::string error;
  };
  const std::string head = "image T 1\nkey r 4E red\nchars\n";
  const Case cases[] = {
      {"chars\nx\ncolours\n\n", "t.art:1: no \"image\" line before the layers"},
      {"image T 26\n", "t.art:1: the rows must be 1 to 25"},
      {"image T 1\nblank 7\n", "t.art:2: \"blank HH\" expected"},
      {"image T 1\nkey r 4E a\nkey r 01 b\n", "t.art:3: the key is given twice"},
      {"image T 1\nfoo\n", "t.art:2: unknown line \"foo\""},
      {head + std::string(81, 'x') + "\n", "t.art:4: more than 80 cells"},
      {head + "\xff\n", "t.art:4: broken UTF-8"},
      {head + "x\n", "t.art:4: \"colours\" expected after the characters"},
      {head + "x\ncolours\nq\n", "t.art: row 1, column 1: no colour key \"q\""},
      {head + "€\ncolours\n\n", "t.art: row 1, column 1: \"€\" is not a PC glyph"},
      {head + "x\ncolours\nr\nmore\n", "t.art:7: text after the colour layer"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCellArt(c.source, "t.art").error, c.error) << c.source;
}

TEST(CellImage, EveryPcCharacterHasOneGlyph) {
  for (int code = 1; code < 256; ++code) {
    const auto back = Cp437Of(UnicodeOf(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_EQ(UnicodeOf(0x9B), U'¢');
  EXPECT_EQ(UnicodeOf(0xDC), U'▄');
  EXPECT_FALSE(Cp437Of(U'€').has_value());
}

TEST(CellImage, AnsiColoursSwapRedAndBlue) {
  EXPECT_EQ(AnsiColour(1), 4);  // blue
  EXPECT_EQ(AnsiColour(4), 1);  // red
  EXPECT_EQ(AnsiColour(6), 3);  // brown is ANSI yellow
  EXPECT_EQ(AnsiColour(3), 6);  // cyan
}

TEST(CellImage, ExportsEndInSauce) {
  const CellArt art = ParseCellArt(Good, "test.art").art;
  const std::vector<std::uint8_t> bin = BinFile(art);
  ASSERT_EQ(bin.size(), 320u + 129u);
  EXPECT_TRUE(std::equal(art.cells.begin(), art.cells.end(), bin.begin()));
  EXPECT_EQ(bin[320], 0x1A);
  EXPECT_EQ(std::string(bin.begin() + 321, bin.begin() + 328), "SAUCE00");
  EXPECT_EQ(bin[321 + 94], 5) << "binary text";
  EXPECT_EQ(bin[321 + 95], 40) << "80 columns";

  const std::vector<std::uint8_t> ans = AnsFile(art);
  const std::string text(ans.begin(), ans.end() - 129);
  EXPECT_EQ(text,
            "\x1b[0m\x1b[0;1;33;41m\xb0\xb1\xb2\xdb\x1b[0;37;40m \x1b[0;1;37;40m\x9b\x1b[0m\r\n"
            "\x1b[0;1;37;40mhi\x1b[0m\r\n\x1b[0m");
  EXPECT_EQ(ans[ans.size() - 128 + 94], 1) << "character";
  EXPECT_EQ(ans[ans.size() - 128 + 96], 80) << "TInfo1: the width";
  EXPECT_EQ(ans[ans.size() - 128 + 98], 2) << "TInfo2: the rows";
}

}  // namespace
}  // namespace cellimage
