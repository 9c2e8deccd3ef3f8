#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/crunch/crunch_stream.h"

namespace crunch {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct RowCase {
  const char* name;
  std::string row;
  Bytes codes;
};

const RowCase RowCases[] = {
    {"empty row", "", {}},
    {"blank row", "      ", {}},
    {"trailing blanks are not stored", "ab   ", {'a', 'b'}},
    {"two blanks stay plain", "a  b", {'a', ' ', ' ', 'b'}},
    {"three blanks are a blank run", "a   b", {'a', 0x19, 0x02, 'b'}},
    {"leading blanks are stored", "    x", {0x19, 0x03, 'x'}},
    {"three equal characters stay plain", "$$$", {'$', '$', '$'}},
    {"four equal characters are a character run", "$$$$", {0x1A, 0x03, '$'}},
    {"a character below 20h always goes in a run", "\x03", {0x1A, 0x00, 0x03}},
    {"mixed", "`^\"$$$$$;;;;;$", {'`', '^', '"', 0x1A, 0x04, '$', 0x1A, 0x04, ';', '$'}},
};

TEST(CrunchRow, StoresEachRowByTheRunRules) {
  for (const RowCase& c : RowCases) EXPECT_EQ(CrunchRow(c.row), c.codes) << c.name;
}

TEST(CrunchRow, SplitsRunsLongerThanACountCanSay) {
  EXPECT_EQ(CrunchRow(std::string(300, 'Q')), (Bytes{0x1A, 0xFF, 'Q', 0x1A, 0x2B, 'Q'}));
  EXPECT_EQ(CrunchRow(std::string(258, 'Q')), (Bytes{0x1A, 0xFF, 'Q', 'Q', 'Q'}));
  EXPECT_EQ(CrunchRow(std::string(259, ' ') + "x"), (Bytes{0x19, 0xFF, 0x19, 0x02, 'x'}));
}

TEST(CrunchRows, OpensWithTheColoursAndClosesEveryRow) {
  EXPECT_EQ(CrunchRows({"ab", "", "c"}), (Bytes{0x07, 0x10, 'a', 'b', 0x18, 0x18, 'c', 0x18}));
  const Bytes record = MakeRecord(80, 25, Bytes{0x07, 0x18});
  EXPECT_EQ(record, (Bytes{80, 0, 25, 0, 2, 0, 0x07, 0x18}));
}

TEST(ReviewDecoder, GivesBackTheRowsThatWereCrunched) {
  const std::vector<std::string> rows = {"  a   bbbb", "", "\x03  x", std::string(80, 'z')};
  std::vector<std::string> expected = rows;
  expected.resize(ScreenDepth);
  EXPECT_EQ(ReviewRows(DecodeStream(CrunchRows(rows))), expected);
}

TEST(ReviewDecoder, TakesStreamsApartAsTheRendererDoes) {
  const std::vector<Token> tokens =
      Tokenize(Bytes{0x07, 0x19, 0x04, 0x1A, 0x01, 0x00, 'A', 0x1C, 0x1A, 0x02});
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[1].cells, 5);
  EXPECT_EQ(tokens[2].cells, 2);
  EXPECT_EQ(tokens[2].character, 0x00);
  EXPECT_EQ(tokens[3].character, 'A');
  EXPECT_EQ(tokens[4].code, screens::CrunchCode::PassedOver);
  EXPECT_FALSE(tokens[5].complete);
  EXPECT_EQ(tokens[5].offset, 8u);
}

}  // namespace
}  // namespace crunch
