// The line input's editor: one line of up to 255 characters, typed and
// edited in place on the screen from the print position on, with the cursor
// keys, their control codes, insert mode and the key-label line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace console {

struct LineEditor {
  static constexpr int MaxLength = 255;
  static constexpr int MaxTypedAhead = 16;

  std::array<std::uint8_t, MaxLength + 1> line{};  // the characters, then the end mark 0
  std::uint16_t length = 0;
  std::uint16_t cursor_index = 0;  // 0..length
  bool insert_mode = false;
  bool done = false;
  // Characters read but not yet put into the line.
  std::array<std::uint8_t, MaxTypedAhead> typed_ahead{};
  std::uint8_t typed_ahead_count = 0;
  // The cell of the line's first character, rows and columns from 1; the
  // row moves up when the line's growth scrolls the window.
  int start_row = 1;
  int start_column = 1;
};

// The cell of an index of the line on the screen, where the cursor stands
// at that index; behind a line that ends in column 80 it is column 1 of the
// next row.
struct ScreenPlace {
  int row;
  int column;
};
ScreenPlace PlaceOf(const LineEditor& editor, int index);

// An empty line at the print position, on the next row if a wrap is pending.
void StartLine(LineEditor& editor);
// Takes keys until Enter, which leaves the print position where the cursor
// stood. Ctrl-C or Ctrl-Break prints "*Break*" and ends the program.
void EditLine(LineEditor& editor);
// The typed characters.
std::string LineText(const LineEditor& editor);

}  // namespace console
