#include <gtest/gtest.h>

#include <string>

#include "tools/cellimage/cell_art.h"
#include "tools/cellimage/cpp_source.h"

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

Parsed Parse(const std::string& text, const std::string& name) {
  return ParseCellArt(art::SourceOfText(text, name).lines, name);
}

TEST(CellImage, LayersBecomeCellsAndShortRowsEndInBlanks) {
  const Parsed parsed = Parse(Good, "test.art");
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
      {"", "t.art:0: no \"chars\" layer"},
      {"chars\nx\ncolours\n\n", "t.art:1: no \"image\" line before the layers"},
      {"image T 26\n", "t.art:1: the rows must be 1 to 25"},
      {"image T 1\nblank 7\n", "t.art:2: \"blank HH\" expected"},
      {"image T 1\nkey r 4E a\nkey r 01 b\n", "t.art:3: the key is given twice"},
      {"image T 1\nfoo\n", "t.art:2: unknown line \"foo\""},
      {head, "t.art:3: the layer ends after 0 rows"},
      {head + std::string(81, 'x') + "\n", "t.art:4: more than 80 columns"},
      {head + "\xff\n", "t.art:4:1: broken UTF-8"},
      {head + "x\n", "t.art:4: \"colours\" expected after the characters"},
      {head + "x\ncolours\n q\n", "t.art:6:2: no colour key \"q\""},
      {head + "x\ncolours\n\x1b\n", "t.art:6:1: no colour key U+001B"},
      {head + "€\ncolours\n\n", "t.art:4:1: \"€\" is not a PC character"},
      {head + "x\ncolours\nr\nmore\n", "t.art:7: text after the colour layer"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source, "t.art").error, c.error) << c.source;
}

TEST(CellImage, TheCellsBecomeAConstantOfTheProgram) {
  const Parsed parsed = Parse("image TinyArt 1\nchars\nA\ncolours\n\n", "tiny.art");
  ASSERT_EQ(parsed.error, "");
  const std::string source = CppSource(parsed.art, "tiny.art");
  EXPECT_NE(source.find("const std::array<std::uint8_t, 160> TinyArt = {\n    0x41, 0x07, 0x20,"),
            std::string::npos)
      << source;
  EXPECT_NE(source.find("0x20, 0x07,\n};\n"), std::string::npos) << source;
  EXPECT_NE(source.find("namespace appgen"), std::string::npos) << source;
}

}  // namespace
}  // namespace cellimage
