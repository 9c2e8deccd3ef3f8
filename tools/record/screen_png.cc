#include "tools/record/screen_png.h"

#include <png.h>

#include <stdexcept>

#include "platform/terminal/palette.h"
#include "tools/files/output_file.h"

namespace record {
namespace {

// Does the VGA stretch this character into the ninth column?
bool IsLineDrawing(std::uint8_t character) {
  return character >= 0xC0 && character <= 0xDF;
}

bool CursorCovers(const pc::HardwareCursor& cursor, int row, int column, int scan_line) {
  if (!cursor.visible || cursor.row != row || cursor.column != column) return false;
  const bool underline = cursor.shape == pc::CursorShape::Underline;
  const int first = underline ? UnderlineCursorFirst : HalfBlockCursorFirst;
  const int last = underline ? UnderlineCursorLast : HalfBlockCursorLast;
  return scan_line >= first && scan_line <= last;
}

}  // namespace

ScreenPixels DrawScreen(const pc::Frame& frame, const PsfFont& font) {
  ScreenPixels pixels(static_cast<std::size_t>(ImageWidth) * ImageHeight);
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const int index = row * pc::ScreenColumns + column;
      const std::uint8_t character = frame.cells[index].character;
      const pc::Pen pen = frame.pens[index];
      const auto foreground = static_cast<std::uint8_t>(pen & 0x0F);
      const auto background = static_cast<std::uint8_t>((pen & pc::PenBackground) >> 4);
      const Glyph& glyph = font.GlyphOf(character);
      for (int scan_line = 0; scan_line < GlyphRows; ++scan_line) {
        const std::uint8_t bits = glyph[scan_line];
        const bool solid = CursorCovers(frame.cursor, row, column, scan_line) ||
                           ((pen & pc::PenUnderline) != 0 && scan_line == UnderlineRow);
        std::uint8_t* out =
            &pixels[static_cast<std::size_t>(row * GlyphRows + scan_line) * ImageWidth +
                    column * CellWidth];
        for (int x = 0; x < 8; ++x) {
          out[x] = solid || (bits & (0x80 >> x)) != 0 ? foreground : background;
        }
        const bool ninth = IsLineDrawing(character) && (bits & 0x01) != 0;
        out[8] = solid || ninth ? foreground : background;
      }
    }
  }
  return pixels;
}

void WritePng(const std::string& path, const ScreenPixels& pixels) {
  png_color palette[16];
  for (int colour = 0; colour < 16; ++colour) {
    const pc::Rgb rgb = pc::CgaColour(colour);
    palette[colour] = {rgb.r, rgb.g, rgb.b};
  }
  // The PNG is made in memory and written as one file, beside the old one.
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make the PNG of " + path);
  }
  png_set_write_fn(
      png, &file,
      [](png_structp write, png_bytep data, png_size_t size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(write));
        bytes->insert(bytes->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, ImageWidth, ImageHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_set_packing(png);  // one colour number a byte in, two a byte in the file
  for (int y = 0; y < ImageHeight; ++y) {
    png_write_row(png, &pixels[static_cast<std::size_t>(y) * ImageWidth]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::string error = tools::ReplaceFile(path, file); !error.empty()) {
    throw std::runtime_error(error);
  }
}

}  // namespace record
