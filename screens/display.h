// The display module of zolty: crunched pictures and plain cell blocks drawn
// straight into the video buffer of the current mode of the running machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/video.h"
#include "screens/crunched_image.h"

namespace screens {

// The buffer chosen for one call, and where the next cell goes.
struct CellWriter {
  pc::VideoBuffer* buffer = nullptr;
  bool waits_for_retrace = false;  // the colour buffer times every store to a retrace
  std::size_t position = 0;        // byte offset of the next cell; past the end is dropped
};

// Reads the video mode: mode 7 is the monochrome buffer, 2 and 3 the colour
// buffer; any other mode prints "Unsupported Video Mode" through DOS and
// gives nothing.
std::optional<CellWriter> SelectScreen();

// Stores count + 1 cells of character and attribute at the write position
// and moves it on by 2 a cell. With character_only, one cell's character
// byte alone, its attribute byte left as it is.
void PutCells(CellWriter& writer, std::uint8_t character, std::uint8_t attribute,
              std::uint8_t count, bool character_only);

// Decodes the picture's code stream into the buffer from the cell offset
// (160 a row, 2 a column). Cells the stream does not reach keep what they held.
void DrawCrunched(const CrunchedImage& image, std::uint16_t cell_offset);

// Copies depth rows of width cells, each a character and an attribute byte.
void DrawCells(const CrunchedImage& image, std::uint16_t cell_offset);

// Copies depth rows of width characters; the attributes on screen stay.
void DrawChars(const CrunchedImage& image, std::uint16_t cell_offset);

// Stores the buffer of the current mode (its offset 0) in result; nullptr
// after the message in an unsupported mode.
void GetScreenAddress(pc::VideoBuffer*& result);

}  // namespace screens
