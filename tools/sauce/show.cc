#include "tools/sauce/show.h"

#include <array>

#include "tools/sauce/printable.h"

namespace sauce {
namespace {

// What the DataType numbers stand for.
constexpr std::array<const char*, 9> DataTypeNames{
    "none",        "character",       "bitmap",  "vector",    "audio",
    "binary text", "extended binary", "archive", "executable"};
// What the FileType numbers of character data stand for, as far as this system uses them.
constexpr std::array<const char*, 3> CharacterFileTypeNames{"ASCII", "ANSi", "ANSi animation"};

std::string Named(unsigned value, const char* name) {
  return std::to_string(value) + (name ? std::string(" (") + name + ")" : "");
}

std::string Line(const char* field, const std::string& value) {
  std::string line = std::string(field) + ": ";
  if (line.size() < 12) line.resize(12, ' ');
  return line + value + "\n";
}

}  // namespace

std::string ShowTrailer(const Trailer& trailer) {
  const Record& record = trailer.record;
  const char* data_type =
      record.data_type < DataTypeNames.size() ? DataTypeNames[record.data_type] : nullptr;
  const char* file_type = record.data_type == 1 && record.file_type < CharacterFileTypeNames.size()
                              ? CharacterFileTypeNames[record.file_type]
                              : nullptr;
  std::string tinfo_s(record.tinfo_s.begin(), record.tinfo_s.end());
  tinfo_s.erase(tinfo_s.find_last_not_of('\0') + 1);

  std::string shown = Line("ID", "SAUCE") + Line("Version", Printable(record.version)) +
                      Line("Title", Quoted(record.title)) + Line("Author", Quoted(record.author)) +
                      Line("Group", Quoted(record.group)) + Line("Date", Printable(record.date)) +
                      Line("FileSize", std::to_string(record.file_size)) +
                      Line("DataType", Named(record.data_type, data_type)) +
                      Line("FileType", Named(record.file_type, file_type)) +
                      Line("TInfo1", std::to_string(record.tinfo1)) +
                      Line("TInfo2", std::to_string(record.tinfo2)) +
                      Line("TInfo3", std::to_string(record.tinfo3)) +
                      Line("TInfo4", std::to_string(record.tinfo4)) +
                      Line("Comments", std::to_string(record.comments)) +
                      Line("TFlags", std::to_string(record.tflags)) +
                      Line("TInfoS", Quoted(tinfo_s));
  for (std::size_t i = 0; i < trailer.comment_lines.size(); ++i) {
    shown += Line(("Comment " + std::to_string(i + 1)).c_str(), Quoted(trailer.comment_lines[i]));
  }
  if (trailer.comment_block_missing) shown += "(the comment block is missing)\n";
  shown += Line("Data", std::to_string(trailer.data_size) + " bytes before the trailer" +
                            (trailer.has_end_of_file_mark ? ", then 1Ah" : ", no 1Ah"));
  return shown;
}

}  // namespace sauce
