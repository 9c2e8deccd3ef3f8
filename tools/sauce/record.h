// The SAUCE record that tags the end of a released file: one end-of-file
// byte 1Ah, an optional comment block, then 128 bytes of fixed fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sauce {

constexpr std::size_t RecordSize = 128;
constexpr std::size_t TitleSize = 35;
constexpr std::size_t AuthorSize = 20;
constexpr std::size_t GroupSize = 20;
constexpr std::size_t DateSize = 8;
constexpr std::size_t TInfoSSize = 22;
constexpr std::size_t CommentLineSize = 64;
constexpr std::size_t CommentIdSize = 5;
constexpr std::uint8_t EndOfFileMark = 0x1A;
// The end-of-file byte and the record, as this tool writes them.
constexpr std::size_t TrailerSize = 1 + RecordSize;
// The most a trailer can take at a file's end: the byte before it, the
// "COMNT" block of up to 255 lines, and the record. Nothing before that
// needs reading to decode a trailer.
constexpr std::size_t MaxTrailerSize = 1 + CommentIdSize + 255 * CommentLineSize + RecordSize;

// The fields of a version "00" record. Texts are held without the blanks
// that fill them out to their field size.
struct Record {
  std::string version = "00";
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0;
  std::uint8_t file_type = 0;
  std::uint16_t tinfo1 = 0;
  std::uint16_t tinfo2 = 0;
  std::uint16_t tinfo3 = 0;
  std::uint16_t tinfo4 = 0;
  std::uint8_t comments = 0;  // comment lines in the block before the record
  std::uint8_t tflags = 0;
  std::array<std::uint8_t, TInfoSSize> tinfo_s{};

  bool operator==(const Record&) const = default;
};

// A record found at the end of a file, with what stands before it.
struct Trailer {
  Record record;
  std::vector<std::string> comment_lines;  // without their blank fill
  // The record counts comment lines but no "COMNT" block stands before it.
  bool comment_block_missing = false;
  bool has_end_of_file_mark = false;
  // Bytes of the file before the trailer: its 1Ah byte, comment block and record.
  std::uint64_t data_size = 0;
};

// A decoded trailer, or why the bytes hold none.
struct Decoded {
  std::optional<Trailer> trailer;
  std::string error;
};

// Is this text a real calendar date written CCYYMMDD?
bool IsValidDate(const std::string& date);

// Why this record cannot be written ("" when it can): texts too long for
// their fields, a date that is not CCYYMMDD, a version other than "00".
std::string CheckRecord(const Record& record);

// The 128 bytes of a record that CheckRecord accepts; texts filled with blanks.
std::array<std::uint8_t, RecordSize> EncodeRecord(const Record& record);

// The trailer at the end of a file's bytes, refusing what is not a version
// "00" record: too few bytes, no "SAUCE" ID, another version, a bad date.
// The bytes may be the file's last ones only (MaxTrailerSize of them are
// enough), from tail_offset on.
Decoded DecodeTrailer(std::span<const std::uint8_t> file, std::uint64_t tail_offset = 0);

// What keeps a decoded trailer from being a sound one (none when it is):
// a FileSize that is not the size of the data before it, no 1Ah byte, or
// comment lines counted with no comment block to hold them.
std::vector<std::string> CheckTrailer(const Trailer& trailer);

// How many bytes of a file come before any trailer at its end, judged by the
// "SAUCE" ID alone, so that a damaged record is replaced rather than kept.
// The bytes may be the file's last ones from tail_offset on, as above.
std::uint64_t DataSizeWithoutTrailer(std::span<const std::uint8_t> file,
                                     std::uint64_t tail_offset = 0);

}  // namespace sauce
