// Reads the trailer back from a built program, field by field:
//   sauce_program_tag_test PROGRAM TITLE AUTHOR GROUP DATE
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tools/sauce/tag_file.h"

namespace sauce {
namespace {

struct Expected {
  std::string program, title, author, group, date;
};
Expected expected;

TEST(ProgramTag, TheBuiltProgramCarriesItsRecord) {
  Decoded decoded = ReadTrailer(expected.program);
  ASSERT_TRUE(decoded.trailer) << decoded.error;
  const Trailer& trailer = *decoded.trailer;
  const Record& record = trailer.record;
  EXPECT_EQ(record.version, "00");
  EXPECT_EQ(record.title, expected.title);
  EXPECT_EQ(record.author, expected.author);
  EXPECT_EQ(record.group, expected.group);
  EXPECT_EQ(record.date, expected.date);
  EXPECT_EQ(record.data_type, 1);
  EXPECT_EQ(record.file_type, 1);
  EXPECT_EQ(record.tinfo1, 80);
  EXPECT_EQ(record.tinfo2, 25);
  EXPECT_EQ(record.tinfo3, 0);
  EXPECT_EQ(record.tinfo4, 0);
  EXPECT_EQ(record.comments, 0);
  EXPECT_EQ(record.tflags, 0);
  EXPECT_EQ(record.tinfo_s, (std::array<std::uint8_t, TInfoSSize>{}));

  // Exactly one trailer of 129 bytes ends the file, and FileSize is the rest.
  auto real_size = std::filesystem::file_size(expected.program);
  EXPECT_EQ(record.file_size, real_size - TrailerSize);
  const std::string contents = testing_support::ReadWholeFile(expected.program);
  ASSERT_EQ(contents.size(), real_size);
  EXPECT_EQ(contents[record.file_size], EndOfFileMark);
  EXPECT_TRUE(trailer.has_end_of_file_mark);
  EXPECT_TRUE(trailer.comment_lines.empty());
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
  EXPECT_EQ(DecodeTrailer(bytes.first(record.file_size)).trailer, std::nullopt)
      << "a second record stands under the first";
  // What stands before the trailer is still the program.
  EXPECT_EQ(contents.substr(0, 4),
            "\x7f"
            "ELF");
}

}  // namespace
}  // namespace sauce

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PROGRAM TITLE AUTHOR GROUP DATE\n", argv[0]);
    return 2;
  }
  sauce::expected = {argv[1], argv[2], argv[3], argv[4], argv[5]};
  return RUN_ALL_TESTS();
}
