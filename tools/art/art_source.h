// The one reader of art sources: UTF-8 text files that any editor shows with
// the PC's glyphs (code page 437 as Unicode), one screen row a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace art {

constexpr int Columns = 80;
constexpr int Rows = 25;
// No art source is larger than this; a larger file is refused unread.
constexpr std::uint64_t MaxSourceBytes = 1 << 20;

// A line of a source and where it stands, "FILE:LINE", for error messages.
struct SourceLine {
  std::string where;
  std::string text;  // without its line end (LF or CR LF)
};

// A source's lines, or why the file could not be read.
struct Source {
  std::vector<SourceLine> lines;
  std::string error;
};

Source ReadSource(const std::string& path);
Source SourceOfText(std::string_view text, const std::string& name);

// A line's characters, at most 80; error "FILE:LINE:COLUMN: why" otherwise.
struct Row {
  std::u32string characters;
  std::string error;
};
Row ReadRow(const SourceLine& line);

// A line's characters as PC character codes, each a glyph of the code page.
struct PcRow {
  std::string characters;
  std::string error;
};
PcRow ReadPcRow(const SourceLine& line);

// A source character as error messages show it: its glyph in quotes, or its
// number (U+001B) when it is a control character that would act on a terminal.
std::string Shown(char32_t character);

}  // namespace art
