// The one exporter of screens to the art scene's formats: .bin (the cells as
// video memory holds them) and .ans (text with colour codes), each ended by a
// SAUCE record that says how the PC showed them: 80 columns, the VGA font with
// its ninth pixel column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// A screen's cells, character then attribute, 160 bytes a row, any number of
// whole rows from the top.
using Cells = std::vector<std::uint8_t>;

// What the SAUCE record says of the art.
struct ArtInfo {
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD
};

// The rows up to the last one that shows anything: blanks (space, 00h, FFh)
// on a black background show nothing, whatever their foreground.
int ShownRows(const Cells& cells);

// The shown rows as raw cells, then a binary-text record (80 columns).
std::vector<std::uint8_t> BinFile(const Cells& cells, const ArtInfo& info);

// The shown rows as text with colour codes, each row up to its last shown
// cell and ended by CR LF unless it fills all 80 columns and wraps by itself;
// control codes a viewer would act on (LF, CR, Tab, 1Ah, 1Bh, 00h) show as
// blanks. Then a character record of ANSi text, 80 columns by the rows.
std::vector<std::uint8_t> AnsFile(const Cells& cells, const ArtInfo& info);

}  // namespace art
