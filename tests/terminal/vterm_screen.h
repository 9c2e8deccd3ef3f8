// A real terminal emulator (libvterm) that test output is fed to, and the
// cell by cell comparison of what it shows with the PC's video memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

struct VTerm;
struct VTermScreen;

namespace terminal_test {

struct ShownCell {
  char32_t character = 0;
  std::uint32_t foreground = 0;  // 0xRRGGBB, or an ANSI index on 16-colour terminals
  std::uint32_t background = 0;
  bool default_background = false;
  bool blink = false;
  bool underline = false;
};

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns, pc::ColourDepth depth);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // An 8-bit terminal: bytes from 80h up are ISO-8859-1 characters (or C1
  // controls), as an xterm started in a locale that is not UTF-8 takes them.
  void SetEightBit(bool eight_bit) { eight_bit_ = eight_bit; }
  void Feed(std::string_view bytes);
  // Back to how the terminal started (a hard reset), for the next test.
  void Reset();
  void Resize(int rows, int columns);
  // The text of one row, as UTF-8.
  std::string RowText(int row, int columns = pc::ScreenColumns) const;
  // What the terminal would answer (to queries), taken out.
  std::string TakeAnswers();

  ShownCell Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }
  bool CursorBlinks() const { return cursor_blink_; }
  int Bells() const { return bells_; }
  // Is the pen (what new text gets) the terminal's default?
  bool PenIsDefault() const;

  // Describes the first cell or cursor that differs from the video memory
  // (80x25 cells, character then attribute) with the hardware cursor; "" if
  // the terminal shows exactly that. A terminal of fewer rows is compared
  // on the rows it has.
  // shape, where given, says what a terminal of fewer glyphs shows for a
  // code: a character, or 0 for the glyph itself or any printable ASCII.
  using GlyphShape = char32_t (*)(std::uint8_t code);
  std::string DifferenceFrom(const std::vector<std::uint8_t>& cells,
                             const pc::HardwareCursor& cursor, bool mono = false,
                             GlyphShape shape = nullptr) const;
  // The same, for a terminal that showed the last call's video memory
  // exactly: only the cells the terminal has drawn since then, and those
  // whose video memory changed, can differ now, so only they are compared.
  std::string DifferenceSinceLast(const std::vector<std::uint8_t>& cells,
                                  const pc::HardwareCursor& cursor, bool mono = false);
  // The terminal is known to show this video memory (the same bytes, fed
  // after a reset, showed it when they were checked): the next check
  // compares only what is drawn or changes from here.
  void KnownToShow(const std::vector<std::uint8_t>& cells);

 private:
  static int OnTermProp(int prop, const void* value, void* self);
  static int OnBell(void* self);
  static int OnDamage(int start_row, int end_row, int start_column, int end_column, void* self);
  // What is wrong with one cell ("character", "background", ...); nullptr if nothing.
  const char* CellDifference(int row, int column, std::uint8_t character, std::uint8_t attribute,
                             bool mono, GlyphShape shape) const;
  std::string CursorDifference(const pc::HardwareCursor& cursor) const;
  // The drawn cells all clear, for a terminal of this size.
  void SizeDrawn(int rows, int columns);
  void ClearDrawn();

  VTerm* vterm_;
  VTermScreen* screen_;
  pc::ColourDepth depth_;
  std::string answers_;
  bool cursor_visible_ = true;
  bool cursor_blink_ = false;
  int cursor_shape_ = 1;
  int bells_ = 0;
  bool eight_bit_ = false;
  int rows_ = 0, columns_ = 0;
  std::vector<std::uint8_t> drawn_;       // cells the terminal drew since the last check
  std::vector<std::uint8_t> drawn_rows_;  // rows with a drawn cell
  std::vector<std::uint8_t> last_cells_;  // the video memory of the last check
};

}  // namespace terminal_test
