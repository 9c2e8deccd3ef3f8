#include "platform/web/page_canvas.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "platform/frame.h"
#include "platform/terminal/palette.h"
#include "platform/text_screen.h"
#include "platform/video.h"
#include "platform/web/font_glyphs.h"

namespace pc {
namespace {

constexpr int CellWidth = 9, CellHeight = 16;
constexpr int Width = CellWidth * ScreenColumns;  // 720
constexpr int Height = CellHeight * ScreenRows;   // 400

std::array<std::uint32_t, static_cast<std::size_t>(Width) * Height> canvas_pixels;

// A colour as one pixel of the canvas: red, green, blue, 255 in memory.
std::uint32_t PixelOf(int colour) {
  const Rgb rgb = CgaColour(colour);
  return 0xFF000000U | std::uint32_t{rgb.b} << 16 | std::uint32_t{rgb.g} << 8 | rgb.r;
}

// Does the VGA stretch this character into the ninth column?
bool IsLineDrawing(int character) {
  return character >= 0xC0 && character <= 0xDF;
}

// Draws one cell: the glyph in the pen's foreground on its background, the
// ninth column of line-drawing characters C0h-DFh as a copy of the eighth,
// the underline as a solid line.
void DrawCell(int row, int column, int character, Pen pen) {
  const std::uint32_t foreground = PixelOf(pen & 0x0F);
  const std::uint32_t background = PixelOf((pen & PenBackground) >> 4);
  const bool underline = (pen & PenUnderline) != 0;
  const std::uint8_t* glyph = &FontGlyphs[static_cast<std::size_t>(character) * CellHeight];
  std::uint32_t* out = &canvas_pixels[static_cast<std::size_t>(row * CellHeight) * Width +
                                      static_cast<std::size_t>(column * CellWidth)];
  for (int line = 0; line < CellHeight; ++line, out += Width) {
    const std::uint8_t bits = glyph[line];
    const bool solid = underline && line == UnderlineScanLine;
    for (int x = 0; x < 8; ++x) {
      out[x] = solid || (bits & (0x80 >> x)) != 0 ? foreground : background;
    }
    out[8] = solid || (IsLineDrawing(character) && (bits & 0x01) != 0) ? foreground : background;
  }
}

// The cells as last drawn, and the blink phase they were drawn in.
std::array<std::uint8_t, 2 * CellCount> shown_cells;
bool shown_mono = false;
bool shown_blink_visible = true;

// The pen of an attribute, with its blink bit: the page blinks by redrawing.
Pen PenOf(std::uint8_t attribute, bool mono) {
  return LookOf('A', attribute, mono, false, true).pen;
}

}  // namespace

const std::uint8_t* PageCanvasPixels() {
  return reinterpret_cast<const std::uint8_t*>(canvas_pixels.data());
}

// Draws into the picture the cells (character and attribute bytes, 80x25)
// that differ from those drawn last, the blinking ones too where the blink
// phase changed, or all of them; a null cells draws the last ones again.
// Returns the rectangle drawn as top | bottom << 8 | left << 16 | right << 24
// (rows and columns), or -1 where nothing changed.
extern "C" EMSCRIPTEN_KEEPALIVE int PageDrawCells(const std::uint8_t* cells, int mono,
                                                  int blink_visible, int all) {
  if (cells == nullptr) cells = shown_cells.data();
  const bool phase_changed = (blink_visible != 0) != shown_blink_visible;
  int top = ScreenRows, bottom = -1, left = ScreenColumns, right = -1;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const int at = 2 * (row * ScreenColumns + column);
      int character = cells[at];
      const std::uint8_t attribute = cells[at + 1];
      Pen pen = PenOf(attribute, mono != 0);
      const bool blinks = (pen & PenBlink) != 0;
      if (all == 0 && !(blinks && phase_changed) && shown_cells[at] == character &&
          shown_cells[at + 1] == attribute) {
        continue;
      }
      shown_cells[at] = static_cast<std::uint8_t>(character);
      shown_cells[at + 1] = attribute;
      if (blinks) {
        pen &= static_cast<Pen>(~PenBlink);
        if (blink_visible == 0) character = ' ';
      }
      DrawCell(row, column, character == 0 ? ' ' : character, pen);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, column);
      right = std::max(right, column);
    }
  }
  shown_mono = mono != 0;
  shown_blink_visible = blink_visible != 0;
  return bottom < 0 ? -1 : top | bottom << 8 | left << 16 | right << 24;
}

// Whether a character of the cells drawn last blinks.
extern "C" EMSCRIPTEN_KEEPALIVE int PageBlinks() {
  for (int at = 0; at < 2 * CellCount; at += 2) {
    const int character = shown_cells[at];
    if ((PenOf(shown_cells[at + 1], shown_mono) & PenBlink) != 0 && character != ' ' &&
        character != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace pc
