#include "tools/sauce/tag_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/tools/sauce/sauce_bytes.h"
#include "tests/tools/temp_dir.h"

namespace sauce {
namespace {

using testing::Bytes;
using testing::ProgramRecord;
using testing::WithCommentBlock;
using tools_testing::TempDir;

std::vector<std::uint8_t> Contents(const std::string& path) {
  return Bytes(testing_support::ReadWholeFile(path));
}

TEST(SauceTagFile, AppendsTheMarkAndTheRecordAfterTheData) {
  TempDir dir;
  std::vector<std::uint8_t> data = Bytes(
      "\x7f"
      "ELF and the rest of a program");
  std::string path = dir.Write("program", data);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  ASSERT_EQ(TagFile(path, ProgramRecord()), "");

  std::vector<std::uint8_t> file = Contents(path);
  ASSERT_EQ(file.size(), data.size() + TrailerSize);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin())) << "the data is kept";
  EXPECT_EQ(file[data.size()], EndOfFileMark);
  Record expected = ProgramRecord();
  expected.file_size = static_cast<std::uint32_t>(data.size());
  auto record = EncodeRecord(expected);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), file.begin() + data.size() + 1));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u) << "a tagged program stays executable";
}

TEST(SauceTagFile, TaggingAgainReplacesTheTrailer) {
  TempDir dir;
  std::vector<std::uint8_t> data = Bytes("data that ends in its own mark\x1a");
  Record second = ProgramRecord();
  second.title = "Tormex app, s0rta=)";
  second.author = "(anonymous)";
  second.date = "19960325";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> before;  // the file before the second tagging
  };
  const std::vector<Case> cases{
      {"tagged by this tool", data},
      {"tagged with a comment block", WithCommentBlock(std::string(data.begin(), data.end()),
                                                       ProgramRecord(), {"a comment", "two"})},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write("file", c.before);
    ASSERT_EQ(TagFile(path, ProgramRecord()), "") << c.name;
    ASSERT_EQ(TagFile(path, second), "") << c.name;
    std::vector<std::uint8_t> file = Contents(path);
    EXPECT_EQ(file.size(), data.size() + TrailerSize) << c.name << ": one trailer, not two";
    Decoded decoded = DecodeTrailer(file);
    ASSERT_TRUE(decoded.trailer) << c.name << ": " << decoded.error;
    EXPECT_EQ(decoded.trailer->record.title, "Tormex app, s0rta=)") << c.name;
    EXPECT_EQ(decoded.trailer->record.date, "19960325") << c.name;
    EXPECT_EQ(decoded.trailer->record.comments, 0) << c.name;
    EXPECT_EQ(decoded.trailer->record.file_size, data.size()) << c.name;
    EXPECT_TRUE(CheckTrailer(*decoded.trailer).empty()) << c.name;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin())) << c.name;
  }
}

TEST(SauceTagFile, ReplacesADamagedRecordToo) {
  TempDir dir;
  std::vector<std::uint8_t> file = Bytes("data");
  file.push_back(EndOfFileMark);
  std::vector<std::uint8_t> damaged = Bytes("SAUCE00");
  damaged.resize(RecordSize, 'z');  // a date of "zzzzzzzz"
  testing::Append(file, damaged);
  std::string path = dir.Write("file", file);
  ASSERT_EQ(TagFile(path, ProgramRecord()), "");
  EXPECT_EQ(Contents(path).size(), 4 + TrailerSize);
}

TEST(SauceTagFile, LeavesTheFileAloneWhenItCannotTag) {
  TempDir dir;
  std::vector<std::uint8_t> data = Bytes("untouched");
  std::string path = dir.Write("file", data);
  Record too_long = ProgramRecord();
  too_long.title = std::string(TitleSize + 1, 'x');
  EXPECT_NE(TagFile(path, too_long).find("title"), std::string::npos);
  EXPECT_EQ(Contents(path), data);
  EXPECT_NE(TagFile(dir.PathOf("missing"), ProgramRecord()).find("cannot open"), std::string::npos);
  EXPECT_NE(TagFile(dir.PathOf(""), ProgramRecord()), "") << "a directory is refused";
}

}  // namespace
}  // namespace sauce
