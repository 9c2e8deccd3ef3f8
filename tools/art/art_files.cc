#include "tools/art/art_files.h"

#include <algorithm>
#include <string_view>

#include "platform/ansi_hue.h"
#include "tools/art/art_source.h"
#include "tools/sauce/record.h"

namespace art {
namespace {

constexpr int RowBytes = 2 * Columns;

// SAUCE data and file types, and the flags of the PC's letters: the 8x16
// font drawn in 9-pixel columns, as VGA text mode does.
constexpr std::uint8_t DataTypeCharacter = 1;
constexpr std::uint8_t FileTypeAnsi = 1;
constexpr std::uint8_t DataTypeBinaryText = 5;
constexpr std::uint8_t NinePixelLetters = 0x04;
constexpr std::string_view FontName = "IBM VGA";

struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};

Cell CellAt(const Cells& cells, int row, int column) {
  const std::size_t at = static_cast<std::size_t>(row * RowBytes + 2 * column);
  return {cells[at], cells[at + 1]};
}

bool ShowsNothing(Cell cell) {
  const bool blank = cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF;
  return blank && (cell.attribute & 0x70) == 0;
}

// Columns up to the row's last shown cell.
int ShownColumns(const Cells& cells, int row) {
  int columns = Columns;
  while (columns > 0 && ShowsNothing(CellAt(cells, row, columns - 1))) --columns;
  return columns;
}

// Codes an ANSI viewer takes as controls rather than glyphs.
bool IsViewerControl(std::uint8_t character) {
  constexpr std::string_view Controls("\x00\t\n\r\x1a\x1b", 6);
  return Controls.find(static_cast<char>(character)) != std::string_view::npos;
}

// The colour code that sets an attribute from scratch.
std::string ColourCode(std::uint8_t attribute) {
  std::string code = "\x1b[0";
  if ((attribute & 0x08) != 0) code += ";1";
  if ((attribute & 0x80) != 0) code += ";5";
  code += ";3" + std::to_string(pc::AnsiHue(attribute & 0x07));
  code += ";4" + std::to_string(pc::AnsiHue(attribute >> 4 & 0x07)) + "m";
  return code;
}

void AppendSauce(std::vector<std::uint8_t>& file, sauce::Record record, const ArtInfo& info) {
  record.title = info.title;
  record.author = info.author;
  record.group = info.group;
  record.date = info.date;
  record.file_size = static_cast<std::uint32_t>(file.size());
  record.tflags = NinePixelLetters;
  std::copy(FontName.begin(), FontName.end(), record.tinfo_s.begin());
  file.push_back(sauce::EndOfFileMark);
  const auto bytes = sauce::EncodeRecord(record);
  file.insert(file.end(), bytes.begin(), bytes.end());
}

}  // namespace

int ShownRows(const Cells& cells) {
  int rows = static_cast<int>(cells.size() / RowBytes);
  while (rows > 0 && ShownColumns(cells, rows - 1) == 0) --rows;
  return rows;
}

std::vector<std::uint8_t> BinFile(const Cells& cells, const ArtInfo& info) {
  std::vector<std::uint8_t> file(cells.begin(), cells.begin() + ShownRows(cells) * RowBytes);
  sauce::Record record;
  record.data_type = DataTypeBinaryText;
  record.file_type = Columns / 2;
  AppendSauce(file, record, info);
  return file;
}

std::vector<std::uint8_t> AnsFile(const Cells& cells, const ArtInfo& info) {
  std::string text;
  const int rows = ShownRows(cells);
  bool after_full_row = false;
  for (int row = 0; row < rows; ++row) {
    int columns = ShownColumns(cells, row);
    // After a full row a viewer has moved to the next row and a terminal waits
    // to; one cell drawn settles both on this row before its line end.
    if (after_full_row) columns = std::max(columns, 1);
    int attribute = -1;
    for (int column = 0; column < columns; ++column) {
      const Cell cell = CellAt(cells, row, column);
      if (cell.attribute != attribute) {
        attribute = cell.attribute;
        text += ColourCode(cell.attribute);
      }
      text.push_back(static_cast<char>(IsViewerControl(cell.character) ? ' ' : cell.character));
    }
    if (attribute >= 0) text += "\x1b[0m";
    after_full_row = columns == Columns;
    if (!after_full_row) text += "\r\n";
  }
  std::vector<std::uint8_t> file(text.begin(), text.end());
  sauce::Record record;
  record.data_type = DataTypeCharacter;
  record.file_type = FileTypeAnsi;
  record.tinfo1 = Columns;
  record.tinfo2 = static_cast<std::uint16_t>(rows);
  AppendSauce(file, record, info);
  return file;
}

}  // namespace art
