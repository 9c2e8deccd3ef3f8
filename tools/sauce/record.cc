#include "tools/sauce/record.h"

#include <algorithm>
#include <string_view>

#include "tools/sauce/printable.h"

namespace sauce {
namespace {

// Where each field stands in the 128 bytes of the record.
constexpr std::size_t IdOffset = 0;
constexpr std::size_t VersionOffset = 5;
constexpr std::size_t FileSizeOffset = 90;
constexpr std::size_t DataTypeOffset = 94;
constexpr std::size_t FileTypeOffset = 95;
constexpr std::size_t CommentsOffset = 104;
constexpr std::size_t TFlagsOffset = 105;
constexpr std::size_t TInfoSOffset = 106;
constexpr std::string_view Id = "SAUCE";
constexpr std::string_view CommentId = "COMNT";

struct TextField {
  std::size_t offset;
  std::size_t size;
  std::string Record::*member;
};
constexpr std::array<TextField, 4> TextFields{{
    {7, TitleSize, &Record::title},
    {42, AuthorSize, &Record::author},
    {62, GroupSize, &Record::group},
    {82, DateSize, &Record::date},
}};

struct WordField {
  std::size_t offset;
  std::uint16_t Record::*member;
};
constexpr std::array<WordField, 4> WordFields{{
    {96, &Record::tinfo1},
    {98, &Record::tinfo2},
    {100, &Record::tinfo3},
    {102, &Record::tinfo4},
}};

// Where the parts of a trailer lie in a file whose last 128 bytes carry the
// ID: record_start and trailer_start in the bytes read, data_size in the file.
struct Layout {
  std::size_t record_start = 0;
  std::size_t trailer_start = 0;  // the comment block, or the record
  bool comment_block = false;
  bool end_of_file_mark = false;
  std::uint64_t data_size = 0;
};

std::string_view TextAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes.data() + offset), size};
}

// A field's text without the blanks (or, from other tools, zeros) that fill it.
std::string Unfilled(std::string_view text) {
  std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset,
                           std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

void PutLittleEndian(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t size,
                     std::uint32_t value) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

std::optional<Layout> Locate(std::span<const std::uint8_t> file, std::uint64_t tail_offset) {
  if (file.size() < RecordSize) return std::nullopt;
  Layout layout;
  layout.record_start = file.size() - RecordSize;
  std::span<const std::uint8_t> record = file.subspan(layout.record_start);
  if (TextAt(record, IdOffset, Id.size()) != Id) return std::nullopt;
  layout.trailer_start = layout.record_start;
  std::size_t block_size = CommentIdSize + CommentLineSize * record[CommentsOffset];
  if (record[CommentsOffset] > 0 && layout.record_start >= block_size &&
      TextAt(file, layout.record_start - block_size, CommentId.size()) == CommentId) {
    layout.comment_block = true;
    layout.trailer_start -= block_size;
  }
  // A 1Ah before the trailer is its end-of-file mark, unless the recorded file
  // size says that byte is the data's own last byte.
  std::uint32_t file_size = LittleEndian(record, FileSizeOffset, 4);
  layout.end_of_file_mark = layout.trailer_start > 0 &&
                            file[layout.trailer_start - 1] == EndOfFileMark &&
                            file_size != tail_offset + layout.trailer_start;
  layout.data_size = tail_offset + layout.trailer_start - (layout.end_of_file_mark ? 1 : 0);
  return layout;
}

}  // namespace

bool IsValidDate(const std::string& date) {
  if (date.size() != DateSize ||
      !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int year = std::stoi(date.substr(0, 4));
  int month = std::stoi(date.substr(4, 2));
  int day = std::stoi(date.substr(6, 2));
  constexpr std::array<int, 12> DaysInMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = DaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
  return day >= 1 && day <= days;
}

std::string CheckRecord(const Record& record) {
  if (record.version != "00") return "version " + Quoted(record.version) + " is not \"00\"";
  constexpr std::array<const char*, 4> Names{"title", "author", "group", "date"};
  for (std::size_t i = 0; i < TextFields.size(); ++i) {
    const std::string& text = record.*TextFields[i].member;
    if (text.size() > TextFields[i].size) {
      return std::string(Names[i]) + " " + Quoted(text) + " is longer than " +
             std::to_string(TextFields[i].size) + " characters";
    }
  }
  if (!IsValidDate(record.date))
    return "date " + Quoted(record.date) + " is not a valid CCYYMMDD date";
  return "";
}

std::array<std::uint8_t, RecordSize> EncodeRecord(const Record& record) {
  std::array<std::uint8_t, RecordSize> bytes{};
  std::copy(Id.begin(), Id.end(), bytes.begin() + IdOffset);
  std::copy(record.version.begin(), record.version.end(), bytes.begin() + VersionOffset);
  for (const TextField& field : TextFields) {
    const std::string& text = record.*field.member;
    auto start = bytes.begin() + static_cast<std::ptrdiff_t>(field.offset);
    std::fill_n(start, field.size, ' ');
    std::copy_n(text.begin(), std::min(text.size(), field.size), start);
  }
  PutLittleEndian(bytes, FileSizeOffset, 4, record.file_size);
  bytes[DataTypeOffset] = record.data_type;
  bytes[FileTypeOffset] = record.file_type;
  for (const WordField& field : WordFields)
    PutLittleEndian(bytes, field.offset, 2, record.*field.member);
  bytes[CommentsOffset] = record.comments;
  bytes[TFlagsOffset] = record.tflags;
  std::copy(record.tinfo_s.begin(), record.tinfo_s.end(), bytes.begin() + TInfoSOffset);
  return bytes;
}

Decoded DecodeTrailer(std::span<const std::uint8_t> file, std::uint64_t tail_offset) {
  if (tail_offset + file.size() < RecordSize) {
    return {std::nullopt, "too short for a SAUCE record: " + std::to_string(file.size()) +
                              " bytes, a record alone takes 128"};
  }
  std::optional<Layout> layout = Locate(file, tail_offset);
  if (!layout)
    return {std::nullopt, "no SAUCE record: the last 128 bytes do not start with \"SAUCE\""};
  std::span<const std::uint8_t> bytes = file.subspan(layout->record_start);

  Trailer trailer;
  Record& record = trailer.record;
  record.version = std::string(TextAt(bytes, VersionOffset, 2));
  if (record.version != "00") {
    return {std::nullopt,
            "unknown SAUCE version " + Quoted(record.version) + ", only \"00\" is read"};
  }
  for (const TextField& field : TextFields) {
    record.*field.member = Unfilled(TextAt(bytes, field.offset, field.size));
  }
  std::string raw_date(TextAt(bytes, TextFields[3].offset, DateSize));
  if (!IsValidDate(raw_date)) {
    return {std::nullopt,
            "bad SAUCE record: date " + Quoted(raw_date) + " is not a valid CCYYMMDD date"};
  }
  record.file_size = LittleEndian(bytes, FileSizeOffset, 4);
  record.data_type = bytes[DataTypeOffset];
  record.file_type = bytes[FileTypeOffset];
  for (const WordField& field : WordFields) {
    record.*field.member = static_cast<std::uint16_t>(LittleEndian(bytes, field.offset, 2));
  }
  record.comments = bytes[CommentsOffset];
  record.tflags = bytes[TFlagsOffset];
  std::copy_n(bytes.begin() + TInfoSOffset, TInfoSSize, record.tinfo_s.begin());

  if (layout->comment_block) {
    for (std::size_t line = 0; line < record.comments; ++line) {
      std::size_t offset = layout->trailer_start + CommentIdSize + line * CommentLineSize;
      trailer.comment_lines.push_back(Unfilled(TextAt(file, offset, CommentLineSize)));
    }
  }
  trailer.comment_block_missing = record.comments > 0 && !layout->comment_block;
  trailer.has_end_of_file_mark = layout->end_of_file_mark;
  trailer.data_size = layout->data_size;
  return {trailer, ""};
}

std::vector<std::string> CheckTrailer(const Trailer& trailer) {
  std::vector<std::string> problems;
  if (trailer.record.file_size != trailer.data_size) {
    problems.push_back("FileSize is " + std::to_string(trailer.record.file_size) + " but " +
                       std::to_string(trailer.data_size) + " bytes stand before the trailer");
  }
  if (!trailer.has_end_of_file_mark) problems.push_back("no 1Ah byte before the trailer");
  if (trailer.comment_block_missing) {
    problems.push_back("Comments counts " + std::to_string(trailer.record.comments) +
                       " lines but no \"COMNT\" block stands before the record");
  }
  return problems;
}

std::uint64_t DataSizeWithoutTrailer(std::span<const std::uint8_t> file,
                                     std::uint64_t tail_offset) {
  std::optional<Layout> layout = Locate(file, tail_offset);
  return layout ? layout->data_size : tail_offset + file.size();
}

}  // namespace sauce
