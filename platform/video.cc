#include "platform/video.h"

#include <algorithm>
#include <cstdint>

namespace pc {

VideoBuffer::VideoBuffer(std::size_t size_bytes) : bytes_(size_bytes) {
  // Every cell a blank in attribute 07h, as a mode set leaves the screen.
  for (std::size_t offset = 0; offset < bytes_.size(); ++offset) {
    bytes_[offset] = offset % 2 == 0 ? ' ' : 0x07;
  }
}

void VideoBuffer::StoreCells(std::size_t offset, const std::uint8_t* characters, std::size_t count,
                             std::uint8_t attribute) {
  for (std::size_t i = 0; i < count; ++i) StoreCell(offset + 2 * i, characters[i], attribute);
}

void VideoBuffer::BlankRow(int row, std::uint8_t attribute) {
  // The cells that lie inside the buffer; those past its end are dropped.
  const std::size_t start = CellOffset(row, 0);
  if (row < 0 || start >= bytes_.size()) return;
  // Whole cells only: a lone character byte at the buffer's end stays.
  const std::size_t end = start + std::min<std::size_t>(RowBytes, bytes_.size() - start) / 2 * 2;
  for (std::size_t offset = start; offset < end; offset += 2) {
    bytes_[offset] = ' ';
    bytes_[offset + 1] = attribute;
  }
}

void VideoBuffer::BlankRows(int first_row, int last_row, std::uint8_t attribute) {
  // Rows past the buffer's end have no cells to blank.
  const int rows_in_buffer = static_cast<int>((bytes_.size() + RowBytes - 1) / RowBytes);
  last_row = std::min(last_row, rows_in_buffer - 1);
  for (int row = std::max(first_row, 0); row <= last_row; ++row) BlankRow(row, attribute);
}

void VideoBuffer::ScrollUp(int first_row, int last_row, std::uint8_t blank_attribute) {
  // Each byte takes the one a row below it; below the buffer's end that is
  // open bus (FFh), and stores past the end are dropped.
  const std::size_t from = std::min(CellOffset(first_row, 0), bytes_.size());
  const std::size_t to = std::min(CellOffset(last_row, 0), bytes_.size());
  if (from < to) {
    const std::size_t moved =
        std::min(to, bytes_.size() - std::min<std::size_t>(RowBytes, bytes_.size()));
    for (std::size_t offset = from; offset < moved; ++offset)
      bytes_[offset] = bytes_[offset + RowBytes];
    for (std::size_t offset = std::max(from, moved); offset < to; ++offset) bytes_[offset] = 0xFF;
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
