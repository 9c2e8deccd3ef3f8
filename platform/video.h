// The PC's text display: the two video buffers, the video mode, the hardware
// cursor and the display status register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int RowBytes = 2 * ScreenColumns;  // a cell is character byte, attribute byte
constexpr std::size_t ShownBytes = RowBytes * ScreenRows;

constexpr std::size_t ColourBufferBytes = 32 * 1024;
constexpr std::size_t MonoBufferBytes = 4 * 1024;

constexpr std::uint8_t ModeColour40 = 1;
constexpr std::uint8_t ModeMono80 = 2;
constexpr std::uint8_t ModeColour80 = 3;
constexpr std::uint8_t ModeMonochrome = 7;

// Byte offset of the cell at row, column (both from 0).
constexpr std::size_t CellOffset(int row, int column) {
  return static_cast<std::size_t>(RowBytes * row + 2 * column);
}

// One video buffer as plain bytes. A store past the end is dropped and a load
// past the end reads FFh, as open bus does; nothing ever goes out of bounds.
// It starts as the PC's mode set leaves it: every cell a blank in attribute 07h.
class VideoBuffer {
 public:
  explicit VideoBuffer(std::size_t size_bytes);

  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t Load(std::size_t offset) const {
    return offset < bytes_.size() ? bytes_[offset] : std::uint8_t{0xFF};
  }
  void Store(std::size_t offset, std::uint8_t value) {
    if (offset >= bytes_.size()) return;
    bytes_[offset] = value;
  }
  void StoreCell(std::size_t offset, std::uint8_t character, std::uint8_t attribute) {
    if (bytes_.size() < 2 || offset > bytes_.size() - 2) {
      Store(offset, character);  // a lone character byte at the end, or nothing
      return;
    }
    bytes_[offset] = character;
    bytes_[offset + 1] = attribute;
  }
  // Cells from offset on: the characters, all in the one attribute; those
  // past the buffer's end are dropped.
  void StoreCells(std::size_t offset, const std::uint8_t* characters, std::size_t count,
                  std::uint8_t attribute);
  const std::uint8_t* Data() const { return bytes_.data(); }

  // Row (from 0) of the 80-column screen becomes blanks in the attribute.
  void BlankRow(int row, std::uint8_t attribute);
  // Rows first_row .. last_row (from 0), each as BlankRow makes it.
  void BlankRows(int first_row, int last_row, std::uint8_t attribute);
  // Rows first_row+1 .. last_row (from 0) move up one row with their
  // characters and attributes; last_row becomes blanks in the attribute.
  void ScrollUp(int first_row, int last_row, std::uint8_t blank_attribute);

 private:
  std::vector<std::uint8_t> bytes_;
};

enum class CursorShape : std::uint8_t { Underline, HalfBlock };

// The hardware cursor; row and column count from 0.
struct HardwareCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
  CursorShape shape = CursorShape::Underline;
  bool operator==(const HardwareCursor&) const = default;
};

// Port 3DAh: bit 0 while the beam is in a retrace, bit 3 in the vertical one.
constexpr std::uint8_t StatusRetrace = 0x01;
constexpr std::uint8_t StatusVerticalRetrace = 0x08;

class Display {
 public:
  // As at power-on: mode 3, blank buffers, the cursor at the top left, the
  // beam at the start of its cycle.
  Display() = default;

  // The video mode as the BIOS video service reports it (3 at start).
  std::uint8_t Mode() const { return mode_; }
  void SetMode(std::uint8_t mode) { mode_ = mode; }

  VideoBuffer& Colour() { return colour_; }
  VideoBuffer& Mono() { return mono_; }
  const VideoBuffer& Colour() const { return colour_; }
  const VideoBuffer& Mono() const { return mono_; }
  // The buffer of the current mode: monochrome in mode 7, colour otherwise.
  VideoBuffer& Current() { return mode_ == ModeMonochrome ? mono_ : colour_; }
  const VideoBuffer& Current() const { return mode_ == ModeMonochrome ? mono_ : colour_; }

  HardwareCursor& Cursor() { return cursor_; }
  const HardwareCursor& Cursor() const { return cursor_; }

  // Reads the display status register. The emulated beam moves on at every
  // read, so a wait for the end and then the start of a retrace always ends
  // within a few reads.
  std::uint8_t ReadStatus();
  // Lets a retrace under way go by, then waits for the start of the next
  // horizontal or vertical one, so that a store on a CGA shows no snow;
  // returns the status read at that start.
  std::uint8_t WaitForRetraceStart();

  // The shown 80x25 cells, as character and attribute at row, column.
  std::uint8_t ShownChar(int row, int column) const {
    return Current().Load(CellOffset(row, column));
  }
  std::uint8_t ShownAttr(int row, int column) const {
    return Current().Load(CellOffset(row, column) + 1);
  }

 private:
  std::uint8_t mode_ = ModeColour80;
  VideoBuffer colour_{ColourBufferBytes};  // at B800h
  VideoBuffer mono_{MonoBufferBytes};      // at B000h
  HardwareCursor cursor_;
  std::uint32_t status_reads_ = 0;
};

}  // namespace pc
