#include "tools/crunch/art_source.h"

#include <gtest/gtest.h>

#include "tests/tools/temp_dir.h"

namespace crunch {
namespace {

class ArtFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    return dir.Write(name, text);
  }

  tools_testing::TempDir dir;
  const std::string folder = dir.Path();
};

TEST_F(ArtFiles, TheFilesRowsFollowOneAnotherAndTheRestAreEmpty) {
  const ArtRows art = ReadArt({Write("logo.txt", "☺ top\r\n\n"), Write("credits.txt", "end\n")});
  ASSERT_EQ(art.error, "");
  ASSERT_EQ(art.rows.size(), 25u);
  EXPECT_EQ(art.rows[0], "\x01 top");
  EXPECT_EQ(art.rows[1], "");
  EXPECT_EQ(art.rows[2], "end");
  EXPECT_EQ(art.rows[24], "");
}

TEST_F(ArtFiles, RefusalsNameTheFileAndLine) {
  const std::string rows(24, '\n');
  const std::string logo = Write("logo.txt", rows);
  EXPECT_EQ(ReadArt({logo, Write("two.txt", "x\ny\n")}).error,
            folder + "/two.txt:2: more than 25 rows");
  EXPECT_EQ(ReadArt({Write("bad.txt", "ok\nno €\n")}).error,
            folder + "/bad.txt:2:4: \"€\" is not a PC character");
}

}  // namespace
}  // namespace crunch
