// A screen's cells written in the art scene's formats: .bin (character and
// attribute bytes, 160 a row) and .ans (text with colour codes), each ended
// by a SAUCE record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crunch {

// The 80x25 cells of a screen, character then attribute, 160 bytes a row.
using ScreenCells = std::vector<std::uint8_t>;

// What the SAUCE record says of the art.
struct ArtInfo {
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD
};

// Rows up to the last one that shows anything but blanks in light grey on black.
int UsedRows(const ScreenCells& cells);

// The used rows as raw cells, 80 columns wide, with a binary-text SAUCE record.
std::vector<std::uint8_t> BinFile(const ScreenCells& cells, const ArtInfo& info);

// The used rows as text with colour codes, each row placed by a cursor move,
// with a character SAUCE record of 80 columns.
std::vector<std::uint8_t> AnsFile(const ScreenCells& cells, const ArtInfo& info);

}  // namespace crunch
