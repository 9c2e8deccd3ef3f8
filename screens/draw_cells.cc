#include "screens/display.h"

namespace screens {
namespace {

// Copies depth rows of width items of item_bytes each; a block whose data
// runs out before width x depth items stops there.
void CopyBlock(const CrunchedImage& image, std::uint16_t cell_offset, bool character_only) {
  std::optional<CellWriter> writer = SelectScreen();
  if (!writer || ImageLength(image) == 0) return;
  const std::span<const std::uint8_t> data = ImageData(image);
  const std::size_t item_bytes = character_only ? 1 : 2;
  std::size_t next = 0;
  std::size_t row_start = cell_offset;
  for (int row = 0; row < ImageDepth(image); ++row) {
    writer->position = row_start;
    for (int column = 0; column < ImageWidth(image); ++column) {
      if (data.size() - next < item_bytes) return;
      const std::uint8_t attribute = character_only ? 0 : data[next + 1];
      PutCells(*writer, data[next], attribute, 0, character_only);
      next += item_bytes;
    }
    row_start += pc::RowBytes;
  }
}

}  // namespace

void DrawCells(const CrunchedImage& image, std::uint16_t cell_offset) {
  CopyBlock(image, cell_offset, false);
}

void DrawChars(const CrunchedImage& image, std::uint16_t cell_offset) {
  CopyBlock(image, cell_offset, true);
}

}  // namespace screens
