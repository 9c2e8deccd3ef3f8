#include "tools/art/art_source.h"

#include <gtest/gtest.h>

namespace art {
namespace {

TEST(ArtSource, LinesKeepTheirPlaceAndLoseTheirLineEnds) {
  const Source source = SourceOfText("one\r\ntwo\n\nlast", "a.txt");
  ASSERT_EQ(source.lines.size(), 4u);
  EXPECT_EQ(source.lines[0].text, "one");
  EXPECT_EQ(source.lines[1].where, "a.txt:2");
  EXPECT_EQ(source.lines[2].text, "");
  EXPECT_EQ(source.lines[3].text, "last");
}

TEST(ArtSource, RowsArePcGlyphsOfAtMost80Columns) {
  struct Case {
    std::string line;
    std::string characters;  // when read
    std::string error;       // when refused
  };
  const Case cases[] = {
      {"░▒▓█ ¢☺", "\xb0\xb1\xb2\xdb \x9b\x01", ""},
      {std::string(80, 'x'), std::string(80, 'x'), ""},
      {std::string(81, 'x'), "", "s.txt:7: more than 80 columns"},
      {"ab\xff", "", "s.txt:7:3: broken UTF-8"},
      {"a€", "", "s.txt:7:2: \"€\" is not a PC character"},
      {"a\x1b[2J", "", "s.txt:7:2: U+001B is not a PC character"},
      {"\xc2\x85", "", "s.txt:7:1: U+0085 is not a PC character"},
  };
  for (const Case& c : cases) {
    const PcRow row = ReadPcRow({"s.txt:7", c.line});
    EXPECT_EQ(row.characters, c.characters) << c.line;
    EXPECT_EQ(row.error, c.error) << c.line;
  }
}

}  // namespace
}  // namespace art
