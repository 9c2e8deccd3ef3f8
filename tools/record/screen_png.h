// Screenshots: the 80x25 text screen as the VGA drew it, 9x16 pixels a cell
// (720x400), in the exact CGA colours, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/text_screen.h"
#include "tools/record/psf_font.h"

namespace record {

constexpr int CellWidth = 9;
constexpr int ImageWidth = CellWidth * pc::ScreenColumns;  // 720
constexpr int ImageHeight = GlyphRows * pc::ScreenRows;    // 400

// The cursor's scan lines in a 16-line cell and the underline's, as the
// PC shows them.
using pc::HalfBlockCursorFirst;
using pc::HalfBlockCursorLast;
using pc::UnderlineCursorFirst;
using pc::UnderlineCursorLast;
constexpr int UnderlineRow = pc::UnderlineScanLine;

// One byte a pixel, the colour number 0-15, row by row from the top left.
using ScreenPixels = std::vector<std::uint8_t>;

// Draws a frame: each glyph in its cell's foreground on its background; the
// ninth column of line-drawing characters C0h-DFh repeats the eighth, that
// of every other character is background. Blinking characters and the cursor
// are drawn in their visible phase.
ScreenPixels DrawScreen(const pc::Frame& frame, const PsfFont& font);

// Writes the pixels as an indexed PNG of the 16 colours; throws
// std::runtime_error if the file cannot be written.
void WritePng(const std::string& path, const ScreenPixels& pixels);

}  // namespace record
