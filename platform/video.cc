#include "platform/video.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc {

VideoBuffer::VideoBuffer(std::size_t size_bytes) : bytes_(size_bytes) {
  // Every cell a blank in attribute 07h, as a mode set leaves the screen;
  // a row at a time.
  static constexpr std::array<std::uint8_t, RowBytes> Blanks = [] {
    std::array<std::uint8_t, RowBytes> row{};
    for (std::size_t offset = 0; offset < row.size(); ++offset)
      row[offset] = offset % 2 ? 0x07 : ' ';
    return row;
  }();
  std::size_t offset = 0;
  for (; offset + Blanks.size() <= size_bytes; offset += Blanks.size()) {
    std::memcpy(bytes_.data() + offset, Blanks.data(), Blanks.size());
  }
  std::memcpy(bytes_.data() + offset, Blanks.data(), size_bytes - offset);
}

void VideoBuffer::BlankRow(int row, std::uint8_t attribute) {
  // The cells that lie inside the buffer; those past its end are dropped.
  const std::size_t start = CellOffset(row, 0);
  if (row < 0 || start >= bytes_.size()) return;
  const std::size_t end = std::min(start + RowBytes, bytes_.size());
  for (std::size_t offset = start; offset + 1 < end; offset += 2) {
    bytes_[offset] = ' ';
    bytes_[offset + 1] = attribute;
  }
}

void VideoBuffer::ScrollUp(int first_row, int last_row, std::uint8_t blank_attribute) {
  for (std::size_t offset = CellOffset(first_row, 0); offset < CellOffset(last_row, 0); ++offset) {
    Store(offset, Load(offset + RowBytes));
  }
  BlankRow(last_row, blank_attribute);
}

// The beam's phase advances by one step per read: picture, horizontal
// retrace, picture, horizontal retrace, ... with every eighth retrace a
// vertical one.
std::uint8_t Display::ReadStatus() {
  const std::uint32_t step = status_reads_++;
  if ((step & 1U) == 0) return 0;
  return (step & 0x0FU) == 0x0FU ? StatusRetrace | StatusVerticalRetrace : StatusRetrace;
}

std::uint8_t Display::WaitForRetraceStart() {
  while ((ReadStatus() & StatusRetrace) != 0) {
  }
  std::uint8_t status = 0;
  while (((status = ReadStatus()) & (StatusRetrace | StatusVerticalRetrace)) == 0) {
  }
  return status;
}

}  // namespace pc
