#include "platform/video.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace pc {

VideoBuffer::VideoBuffer(std::size_t size_bytes) : bytes_(size_bytes), changed_end_(size_bytes) {
  Reset();
}

void VideoBuffer::Reset() {
  // Every cell a blank in attribute 07h, as a mode set leaves the screen;
  // four cells a store.
  static constexpr std::array<std::uint8_t, 8> FourBlanks{' ', 0x07, ' ', 0x07,
                                                          ' ', 0x07, ' ', 0x07};
  const std::size_t end = changed_end_;
  std::size_t offset = 0;
  for (; offset + FourBlanks.size() <= end; offset += FourBlanks.size())
    std::memcpy(bytes_.data() + offset, FourBlanks.data(), FourBlanks.size());
  for (; offset < end; ++offset) bytes_[offset] = FourBlanks[offset % 2];
  changed_end_ = 0;
}

void VideoBuffer::Fill(std::uint8_t value) {
  std::memset(bytes_.data(), value, bytes_.size());
  Changed(bytes_.size());
}

void VideoBuffer::StoreCells(std::size_t offset, const std::uint8_t* characters, std::size_t count,
                             std::uint8_t attribute) {
  if (offset > bytes_.size() || count > (bytes_.size() - offset) / 2) {
    for (std::size_t i = 0; i < count; ++i) StoreCell(offset + 2 * i, characters[i], attribute);
    return;
  }
  std::uint8_t* const cells = bytes_.data() + offset;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four cells a store: four characters spread to the even bytes of a
    // word whose odd bytes hold the attribute.
    const std::uint64_t attributes = attribute * 0x0100010001000100ULL;
    for (; i + 4 <= count; i += 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, characters + i, sizeof four);
      std::uint64_t word = four;
      word = (word | word << 16) & 0x0000FFFF0000FFFFULL;
      word = (word | word << 8) & 0x00FF00FF00FF00FFULL;
      word |= attributes;
      std::memcpy(cells + 2 * i, &word, sizeof word);
    }
  }
  for (std::uint8_t* cell = cells + 2 * i; i < count; ++i, cell += 2) {
    cell[0] = characters[i];
    cell[1] = attribute;
  }
  Changed(offset + 2 * count);
}

void VideoBuffer::BlankRow(int row, std::uint8_t attribute) {
  // The cells that lie inside the buffer; those past its end are dropped.
  const std::size_t start = CellOffset(row, 0);
  if (row < 0 || start >= bytes_.size()) return;
  // Whole cells only: a lone character byte at the buffer's end stays.
  const std::size_t end = start + std::min<std::size_t>(RowBytes, bytes_.size() - start) / 2 * 2;
  // Four blank cells at a time, then any cells left one by one.
  const std::array<std::uint8_t, 8> four{' ', attribute, ' ', attribute,
                                         ' ', attribute, ' ', attribute};
  std::size_t offset = start;
  for (; offset + four.size() <= end; offset += four.size()) {
    std::memcpy(&bytes_[offset], four.data(), four.size());
  }
  for (; offset < end; offset += 2) std::memcpy(&bytes_[offset], four.data(), 2);
  Changed(end);
}

void VideoBuffer::BlankRows(int first_row, int last_row, std::uint8_t attribute) {
  first_row = std::max(first_row, 0);
  // The rows that lie wholly inside the buffer: one blanked, then the rows
  // made so far copied behind them; any others as BlankRow leaves them.
  const int whole_rows = static_cast<int>(bytes_.size() / RowBytes);
  const int last_whole = std::min(last_row, whole_rows - 1);
  if (first_row <= last_whole) {
    BlankRow(first_row, attribute);
    std::uint8_t* const rows = bytes_.data() + CellOffset(first_row, 0);
    const std::size_t length = CellOffset(last_whole - first_row + 1, 0);
    for (std::size_t done = RowBytes; done < length; done *= 2)
      std::memcpy(rows + done, rows, std::min(done, length - done));
    Changed(CellOffset(last_whole + 1, 0));
  }
  for (int row = std::max(first_row, last_whole + 1); row <= last_row; ++row)
    BlankRow(row, attribute);
}

void VideoBuffer::ScrollUp(int first_row, int last_row, std::uint8_t blank_attribute) {
  // Each byte takes the one a row below it; below the buffer's end that is
  // open bus (FFh), and stores past the end are dropped.
  const std::size_t from = std::min(CellOffset(first_row, 0), bytes_.size());
  const std::size_t to = std::min(CellOffset(last_row, 0), bytes_.size());
  if (from < to) {
    const std::size_t moved =
        std::min(to, bytes_.size() - std::min<std::size_t>(RowBytes, bytes_.size()));
    if (from < moved)
      std::memmove(bytes_.data() + from, bytes_.data() + from + RowBytes, moved - from);
    for (std::size_t offset = std::max(from, moved); offset < to; ++offset) bytes_[offset] = 0xFF;
    Changed(to);
  }
  BlankRow(last_row, blank_attribute);
}

void Display::Reset() {
  mode_ = ModeColour80;
  colour_.Reset();
  mono_.Reset();
  cursor_ = {};
  status_reads_ = 0;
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
