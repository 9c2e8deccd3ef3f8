#include "tools/crunch/screen_files.h"

#include <array>
#include <cstring>

#include "tools/sauce/record.h"

namespace crunch {
namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr std::uint8_t PlainAttribute = 0x07;

// SAUCE data and file types, and the 8x16 PC font with its 9th column.
constexpr std::uint8_t DataTypeCharacter = 1;
constexpr std::uint8_t FileTypeAnsi = 1;
constexpr std::uint8_t DataTypeBinaryText = 5;
constexpr std::uint8_t NinePixelLetters = 0x04;
constexpr char FontName[] = "IBM VGA";

// ANSI colour numbers of the PC's colours 0-7.
constexpr std::array<int, 8> AnsiColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint8_t Char(const ScreenCells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row * Columns + column) * 2];
}
std::uint8_t Attr(const ScreenCells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row * Columns + column) * 2 + 1];
}
bool IsPlainBlank(const ScreenCells& cells, int row, int column) {
  return Char(cells, row, column) == ' ' && Attr(cells, row, column) == PlainAttribute;
}

// The colour code that sets an attribute from scratch.
std::string ColourCode(std::uint8_t attribute) {
  std::string code = "\x1b[0";
  if ((attribute & 0x08) != 0) code += ";1";
  if ((attribute & 0x80) != 0) code += ";5";
  code += ";3" + std::to_string(AnsiColourOf[attribute & 0x07]);
  code += ";4" + std::to_string(AnsiColourOf[attribute >> 4 & 0x07]) + "m";
  return code;
}

// What the SAUCE record says of the file's format.
struct Format {
  std::uint8_t data_type;
  std::uint8_t file_type;
  std::uint16_t width = 0;
  std::uint16_t rows = 0;
};

void AppendSauce(std::vector<std::uint8_t>& file, const Format& format, const ArtInfo& info) {
  sauce::Record record;
  record.data_type = format.data_type;
  record.file_type = format.file_type;
  record.tinfo1 = format.width;
  record.tinfo2 = format.rows;
  record.title = info.title;
  record.author = info.author;
  record.group = info.group;
  record.date = info.date;
  record.file_size = static_cast<std::uint32_t>(file.size());
  record.tflags = NinePixelLetters;
  std::memcpy(record.tinfo_s.data(), FontName, sizeof FontName - 1);
  file.push_back(sauce::EndOfFileMark);
  const auto bytes = sauce::EncodeRecord(record);
  file.insert(file.end(), bytes.begin(), bytes.end());
}

}  // namespace

int UsedRows(const ScreenCells& cells) {
  for (int row = Rows; row > 0; --row) {
    for (int column = 0; column < Columns; ++column) {
      if (!IsPlainBlank(cells, row - 1, column)) return row;
    }
  }
  return 0;
}

std::vector<std::uint8_t> BinFile(const ScreenCells& cells, const ArtInfo& info) {
  std::vector<std::uint8_t> file(cells.begin(), cells.begin() + UsedRows(cells) * Columns * 2);
  AppendSauce(file, {.data_type = DataTypeBinaryText, .file_type = Columns / 2}, info);
  return file;
}

std::vector<std::uint8_t> AnsFile(const ScreenCells& cells, const ArtInfo& info) {
  std::string text;
  const int rows = UsedRows(cells);
  for (int row = 0; row < rows; ++row) {
    int end = Columns;
    while (end > 0 && IsPlainBlank(cells, row, end - 1)) --end;
    text += "\x1b[" + std::to_string(row + 1) + ";1H";
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      if (Attr(cells, row, column) != attribute) {
        attribute = Attr(cells, row, column);
        text += ColourCode(static_cast<std::uint8_t>(attribute));
      }
      text.push_back(static_cast<char>(Char(cells, row, column)));
    }
  }
  text += "\x1b[0m\r\n";
  std::vector<std::uint8_t> file(text.begin(), text.end());
  AppendSauce(file,
              {.data_type = DataTypeCharacter,
               .file_type = FileTypeAnsi,
               .width = Columns,
               .rows = static_cast<std::uint16_t>(rows)},
              info);
  return file;
}

}  // namespace crunch
