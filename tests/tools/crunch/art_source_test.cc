#include "tools/crunch/art_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace crunch {
namespace {

class ArtFiles : public ::testing::Test {
 protected:
  ArtFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crunch_test_XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~ArtFiles() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string folder_;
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
            folder_ + "/two.txt:2: more than 25 rows");
  EXPECT_EQ(ReadArt({Write("bad.txt", "ok\nno €\n")}).error,
            folder_ + "/bad.txt:2:4: \"€\" is not a PC character");
}

}  // namespace
}  // namespace crunch
