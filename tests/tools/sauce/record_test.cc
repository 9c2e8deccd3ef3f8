#include "tools/sauce/record.h"

#include <gtest/gtest.h>

#include "tests/tools/sauce/sauce_bytes.h"

namespace sauce {
namespace {

using testing::Append;
using testing::Bytes;
using testing::ProgramRecord;
using testing::WithCommentBlock;

// Data, the 1Ah byte and the record, as the tool tags a file.
std::vector<std::uint8_t> Tagged(std::string_view data, Record record) {
  std::vector<std::uint8_t> file = Bytes(data);
  file.push_back(EndOfFileMark);
  record.file_size = static_cast<std::uint32_t>(data.size());
  Append(file, EncodeRecord(record));
  return file;
}

std::string Text(const std::array<std::uint8_t, RecordSize>& bytes, std::size_t offset,
                 std::size_t size) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// Every number field holds bytes no other field holds, so that two fields
// written in each other's place show.
TEST(SauceRecord, FieldsStandWhereTheStandardPutsThem) {
  Record record = ProgramRecord();
  record.file_size = 0x01020304;
  record.data_type = 0x0A;
  record.file_type = 0x0B;
  record.tinfo1 = 0x0E0D;
  record.tinfo2 = 0x100F;
  record.tinfo3 = 0x0506;
  record.tinfo4 = 0x0708;
  record.comments = 0x11;
  record.tflags = 0x12;
  record.tinfo_s = {'I', 'B', 'M', ' ', 'V', 'G', 'A'};
  auto bytes = EncodeRecord(record);
  EXPECT_EQ(Text(bytes, 0, 7), "SAUCE00");
  EXPECT_EQ(Text(bytes, 7, 35), "Zolty's magical request machine    ");
  EXPECT_EQ(Text(bytes, 42, 20), "Zolty               ");
  EXPECT_EQ(Text(bytes, 62, 20), "KoVAX               ");
  EXPECT_EQ(Text(bytes, 82, 8), "19960401");
  const std::vector<std::uint8_t> numbers{0x04, 0x03, 0x02, 0x01,  // FileSize
                                          0x0A, 0x0B,              // DataType, FileType
                                          0x0D, 0x0E, 0x0F, 0x10,  // TInfo1, TInfo2
                                          0x06, 0x05, 0x08, 0x07,  // TInfo3, TInfo4
                                          0x11, 0x12};             // Comments, TFlags
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 90, bytes.begin() + 106), numbers);
  EXPECT_EQ(Text(bytes, 106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(SauceRecord, RoundTripKeepsEveryField) {
  Record record = ProgramRecord();
  record.title = std::string(TitleSize, 'T');  // texts that fill their fields
  record.author = std::string(AuthorSize, 'A');
  record.group = "G";
  record.file_type = 2;  // each number field its own value
  record.tinfo3 = 65535;
  record.tinfo4 = 258;
  record.tflags = 0x11;
  record.tinfo_s[0] = 'F';
  std::vector<std::uint8_t> file = Tagged("some art\x1b[0m", record);

  Decoded decoded = DecodeTrailer(file);
  ASSERT_TRUE(decoded.trailer) << decoded.error;
  const Record& read = decoded.trailer->record;
  EXPECT_EQ(read.version, "00");
  EXPECT_EQ(read.title, record.title);
  EXPECT_EQ(read.author, record.author);
  EXPECT_EQ(read.group, "G");
  EXPECT_EQ(read.date, "19960401");
  EXPECT_EQ(read.file_size, 12u);
  EXPECT_EQ(read.data_type, 1);
  EXPECT_EQ(read.file_type, 2);
  EXPECT_EQ(read.tinfo1, 80);
  EXPECT_EQ(read.tinfo2, 25);
  EXPECT_EQ(read.tinfo3, 65535);
  EXPECT_EQ(read.tinfo4, 258);
  EXPECT_EQ(read.comments, 0);
  EXPECT_EQ(read.tflags, 0x11);
  EXPECT_EQ(read.tinfo_s, record.tinfo_s);
  EXPECT_EQ(decoded.trailer->data_size, 12u);
  EXPECT_TRUE(decoded.trailer->has_end_of_file_mark);
  EXPECT_TRUE(decoded.trailer->comment_lines.empty());
  EXPECT_TRUE(CheckTrailer(*decoded.trailer).empty());
}

TEST(SauceRecord, RefusesWhatIsNotARecord) {
  std::vector<std::uint8_t> good = Tagged("data", ProgramRecord());
  auto with_date = [&](std::string_view date) {
    std::vector<std::uint8_t> file = good;
    std::copy(date.begin(), date.end(), file.end() - RecordSize + 82);
    return file;
  };
  auto with_version = [&](std::string_view version) {
    std::vector<std::uint8_t> file = good;
    std::copy(version.begin(), version.end(), file.end() - RecordSize + 5);
    return file;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* error_part;
  };
  const std::vector<Case> cases{
      {"empty", {}, "too short"},
      {"truncated record", std::vector<std::uint8_t>(good.end() - 127, good.end()), "too short"},
      {"record cut at its end", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
       "\"SAUCE\""},
      {"foreign file", std::vector<std::uint8_t>(300, 'x'), "no SAUCE record"},
      {"lower-case ID",
       [&] {
         std::vector<std::uint8_t> file = good;
         file[file.size() - RecordSize] = 's';
         return file;
       }(),
       "no SAUCE record"},
      {"version 01", with_version("01"), "version \"01\""},
      {"month 13", with_date("19961301"), "date \"19961301\""},
      {"30 February", with_date("19960230"), "date \"19960230\""},
      {"29 February of a common year", with_date("19970229"), "date"},
      {"day 0", with_date("19960400"), "date"},
      {"blank date", with_date("        "), "date"},
      {"date with a blank", with_date("1996041 "), "date"},
      {"date with signs", with_date("+1996-41"), "date"},
  };
  for (const Case& c : cases) {
    Decoded decoded = DecodeTrailer(c.file);
    EXPECT_FALSE(decoded.trailer) << c.name;
    EXPECT_NE(decoded.error.find(c.error_part), std::string::npos)
        << c.name << ": " << decoded.error;
  }
  EXPECT_TRUE(DecodeTrailer(with_date("20000229")).trailer) << "29 February of a leap year";
}

TEST(SauceRecord, ReadsACommentBlockOfAnotherTool) {
  std::vector<std::uint8_t> file =
      WithCommentBlock("ART!", ProgramRecord(), {"first line", "", "third line, trailing  "});
  Decoded decoded = DecodeTrailer(file);
  ASSERT_TRUE(decoded.trailer) << decoded.error;
  EXPECT_EQ(decoded.trailer->record.comments, 3);
  EXPECT_EQ(decoded.trailer->comment_lines,
            (std::vector<std::string>{"first line", "", "third line, trailing"}));
  EXPECT_EQ(decoded.trailer->data_size, 4u);
  EXPECT_TRUE(decoded.trailer->has_end_of_file_mark);
  EXPECT_TRUE(CheckTrailer(*decoded.trailer).empty());
  EXPECT_EQ(DataSizeWithoutTrailer(file), 4u);
}

TEST(SauceRecord, TrailersOfOtherToolsAreMeasuredRight) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::size_t data_size;
    bool end_of_file_mark;
    std::size_t problems;
  };
  Record record = ProgramRecord();
  // Another tool's trailer without the 1Ah byte, after data ending in 1Ah itself:
  // FileSize tells that the byte belongs to the data.
  std::vector<std::uint8_t> unmarked = Bytes("art\x1a");
  record.file_size = 4;
  Append(unmarked, EncodeRecord(record));
  // Comment lines counted, but no block written.
  std::vector<std::uint8_t> no_block = Bytes("art\x1a");
  record.file_size = 3;
  record.comments = 2;
  Append(no_block, EncodeRecord(record));
  // A FileSize that does not match.
  std::vector<std::uint8_t> wrong_size = Tagged("art", ProgramRecord());
  wrong_size[wrong_size.size() - RecordSize + 90] = 99;
  const std::vector<Case> cases{
      {"record alone", std::vector<std::uint8_t>(unmarked.begin() + 4, unmarked.end()), 0, false,
       2},
      {"no mark, data ends in 1Ah", unmarked, 4, false, 1},
      {"comments counted, no block", no_block, 3, true, 1},
      {"wrong FileSize", wrong_size, 3, true, 1},
  };
  for (const Case& c : cases) {
    Decoded decoded = DecodeTrailer(c.file);
    ASSERT_TRUE(decoded.trailer) << c.name << ": " << decoded.error;
    EXPECT_EQ(decoded.trailer->data_size, c.data_size) << c.name;
    EXPECT_EQ(decoded.trailer->has_end_of_file_mark, c.end_of_file_mark) << c.name;
    EXPECT_EQ(CheckTrailer(*decoded.trailer).size(), c.problems) << c.name;
    EXPECT_EQ(DataSizeWithoutTrailer(c.file), c.data_size) << c.name;
  }
}

TEST(SauceRecord, WritingRefusesFieldsThatDoNotFit) {
  struct Case {
    const char* name;
    void (*change)(Record&);
    const char* error_part;
  };
  const std::vector<Case> cases{
      {"title of 36", [](Record& r) { r.title = std::string(36, 't'); }, "title"},
      {"author of 21", [](Record& r) { r.author = std::string(21, 'a'); }, "author"},
      {"group of 21", [](Record& r) { r.group = std::string(21, 'g'); }, "group"},
      {"short date", [](Record& r) { r.date = "1996041"; }, "date"},
      {"impossible date", [](Record& r) { r.date = "19960431"; }, "date"},
      {"version 01", [](Record& r) { r.version = "01"; }, "version"},
  };
  EXPECT_EQ(CheckRecord(ProgramRecord()), "");
  for (const Case& c : cases) {
    Record record = ProgramRecord();
    c.change(record);
    EXPECT_NE(CheckRecord(record).find(c.error_part), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace sauce
