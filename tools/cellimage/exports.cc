#include "tools/cellimage/exports.h"

#include <cstdio>

#include "tools/sauce/record.h"

namespace cellimage {
namespace {

constexpr int RowBytes = 2 * Columns;

void AppendSauce(std::vector<std::uint8_t>& file, sauce::Record record, const CellArt& art) {
  record.title = "tormex " + art.name;
  record.author = "(anonymous)";
  record.group = "KoVAX";
  record.date = "19960325";
  record.file_size = static_cast<std::uint32_t>(file.size());
  const std::string font = "IBM VGA";
  std::copy(font.begin(), font.end(), record.tinfo_s.begin());
  file.push_back(sauce::EndOfFileMark);
  const auto bytes = sauce::EncodeRecord(record);
  file.insert(file.end(), bytes.begin(), bytes.end());
}

void Append(std::vector<std::uint8_t>& file, const std::string& text) {
  file.insert(file.end(), text.begin(), text.end());
}

// The SGR sequence that sets a PC attribute from scratch.
std::string Sgr(std::uint8_t attribute) {
  std::string sgr = "\x1b[0";
  if (attribute & 0x08) sgr += ";1";
  if (attribute & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(AnsiColour(attribute & 7));
  sgr += ";4" + std::to_string(AnsiColour((attribute >> 4) & 7)) + "m";
  return sgr;
}

// Codes that an ANSI viewer takes as controls rather than glyphs.
bool IsAnsiControl(std::uint8_t character) {
  return character == 0 || character == '\t' || character == '\n' || character == '\r' ||
         character == 0x1A || character == 0x1B;
}

}  // namespace

std::string CppSource(const CellArt& art, const std::string& source_name) {
  std::string out = "// Made by cellimage from " + source_name +
                    "; edit that file, not this one.\n"
                    "#include \"appgen/stored_screens.h\"\n\n"
                    "namespace appgen {\n\n"
                    "const std::array<std::uint8_t, " +
                    std::to_string(art.cells.size()) + "> " + art.name + " = {\n";
  for (std::size_t i = 0; i < art.cells.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X,", art.cells[i]);
    out += (i % 16 == 0 ? "    " : " ") + std::string(byte);
    if (i % 16 == 15 || i + 1 == art.cells.size()) out += "\n";
  }
  out += "};\n\n}  // namespace appgen\n";
  return out;
}

std::vector<std::uint8_t> BinFile(const CellArt& art) {
  std::vector<std::uint8_t> file = art.cells;
  sauce::Record record;
  record.data_type = 5;  // binary text
  record.file_type = Columns / 2;
  AppendSauce(file, record, art);
  return file;
}

std::vector<std::uint8_t> AnsFile(const CellArt& art) {
  std::vector<std::uint8_t> file;
  Append(file, "\x1b[0m");
  int current = -1;
  for (int row = 0; row < art.rows; ++row) {
    const std::uint8_t* cells = art.cells.data() + static_cast<std::size_t>(row) * RowBytes;
    // Blanks on black at the row's end look the same whatever their colour.
    int used = Columns;
    while (used > 0 && (cells[2 * (used - 1)] == ' ' || cells[2 * (used - 1)] == 0) &&
           (cells[2 * used - 1] & 0x70) == 0) {
      --used;
    }
    for (int column = 0; column < used; ++column) {
      const std::uint8_t character = cells[2 * column];
      const std::uint8_t attribute = cells[2 * column + 1];
      if (attribute != current) {
        Append(file, Sgr(attribute));
        current = attribute;
      }
      file.push_back(IsAnsiControl(character) ? ' ' : character);
    }
    // A full row has wrapped to the next one by itself.
    if (used < Columns) {
      Append(file, "\x1b[0m\r\n");
      current = -1;
    }
  }
  Append(file, "\x1b[0m");
  sauce::Record record;
  record.data_type = 1;  // character
  record.file_type = 1;  // ANSi
  record.tinfo1 = Columns;
  record.tinfo2 = static_cast<std::uint16_t>(art.rows);
  AppendSauce(file, record, art);
  return file;
}

}  // namespace cellimage
