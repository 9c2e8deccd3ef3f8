// Building file bytes for the SAUCE tests: data, trailers of this tool and of others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sauce/record.h"

namespace sauce::testing {

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

inline void Append(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// A record as the release writes it for a program.
inline Record ProgramRecord() {
  Record record;
  record.title = "Zolty's magical request machine";
  record.author = "Zolty";
  record.group = "KoVAX";
  record.date = "19960401";
  record.data_type = 1;
  record.file_type = 1;
  record.tinfo1 = 80;
  record.tinfo2 = 25;
  return record;
}

// Data, then (as another tool may write it) a 1Ah byte, a comment block of
// these lines filled with blanks, and the record counting them.
inline std::vector<std::uint8_t> WithCommentBlock(std::string_view data, Record record,
                                                  const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> file = Bytes(data);
  file.push_back(EndOfFileMark);
  Append(file, Bytes("COMNT"));
  for (std::string line : lines) {
    line.resize(CommentLineSize, ' ');
    Append(file, Bytes(line));
  }
  record.comments = static_cast<std::uint8_t>(lines.size());
  record.file_size = static_cast<std::uint32_t>(data.size());
  Append(file, EncodeRecord(record));
  return file;
}

}  // namespace sauce::testing
