#include "tools/art/art_source.h"

#include <cstdio>

#include "platform/cp437.h"
#include "tools/files/input_file.h"

namespace art {
namespace {

std::string AtColumn(const SourceLine& line, std::size_t column) {
  return line.where + ":" + std::to_string(column + 1) + ": ";
}

}  // namespace

std::string Shown(char32_t character) {
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
    return number;
  }
  std::string glyph = "\"";
  pc::AppendUtf8(character, glyph);
  return glyph + "\"";
}

Source ReadSource(const std::string& path) {
  const tools::Input input = tools::ReadInputFile(path, MaxSourceBytes);
  if (!input.error.empty()) return {{}, input.error};
  return SourceOfText({reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size()},
                      path);
}

Source SourceOfText(std::string_view text, const std::string& name) {
  Source source;
  for (std::size_t start = 0, number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    source.lines.push_back({name + ":" + std::to_string(number), std::string(line)});
    start = end + 1;
  }
  return source;
}

Row ReadRow(const SourceLine& line) {
  Row row;
  for (std::size_t at = 0; at < line.text.size();) {
    const std::size_t before = at;
    const auto character = pc::DecodeUtf8(line.text, at);
    if (!character || at == before) {
      return {{}, AtColumn(line, row.characters.size()) + "broken UTF-8"};
    }
    if (row.characters.size() == Columns) {
      return {{}, line.where + ": more than " + std::to_string(Columns) + " columns"};
    }
    row.characters.push_back(*character);
  }
  return row;
}

PcRow ReadPcRow(const SourceLine& line) {
  const Row row = ReadRow(line);
  if (!row.error.empty()) return {{}, row.error};
  PcRow pc_row;
  for (std::size_t column = 0; column < row.characters.size(); ++column) {
    const auto code = pc::UnicodeToCp437(row.characters[column]);
    if (!code) {
      return {{},
              AtColumn(line, column) + Shown(row.characters[column]) + " is not a PC character"};
    }
    pc_row.characters.push_back(static_cast<char>(*code));
  }
  return pc_row;
}

}  // namespace art
