// zolty's console state and the screen rules that every statement and the
// line input print by: the print position inside the text window of rows
// 1-24, characters stored straight into video memory in attribute 7, the
// wrap at column 80 and the scrolling from row 24.
#pragma once

#include <cstdint>

#include "platform/video.h"

namespace console {

// The one console of the run. Rows and columns count from 1.
struct ConsoleState {
  std::uint8_t PrintRow = 1;
  std::uint8_t PrintColumn = 1;  // ScreenWidth + 1 while a wrap is pending
  std::uint8_t ScreenRows = 25;
  std::uint8_t ScreenWidth = 80;
  std::uint8_t WindowTop = 1;
  std::uint8_t WindowBottom = 24;
  std::uint8_t TextAttr = 0x07;
  std::uint8_t BlankAttr = 0x07;
  // A colour adapter that shows snow (a CGA): every cell store waits for a
  // retrace, until a vertical one is seen while writing a text. The
  // emulated adapter has no snow.
  bool cga_snow = false;
  bool vertical_retrace_seen = false;

  // The operating system left the cursor on row 25: the window scrolls once
  // at the first screen statement.
  bool scroll_at_first_statement = false;
  bool screen_statement_seen = false;
  // Empty key polls in a row with no other statement between them.
  int empty_polls = 0;
  // The sleep's event handlers and the state they share with it.
  bool handlers_installed = false;
  bool sleeping = false;
  bool countdown_armed = false;
  std::int32_t countdown_ticks = 0;
  // The function-key label line on row 25 (toggled by Ctrl-T in line input).
  bool key_labels_shown = false;
  // The hardware cursor's shape at start, given back at the end.
  bool start_cursor_visible = true;
  pc::CursorShape start_cursor_shape = pc::CursorShape::Underline;
};

ConsoleState& State();

// A new text goes to the screen: on a CGA its stores wait for retraces again.
void StartScreenText();
// Writes one character at the print position, resolving a pending wrap first.
void WriteScreenChar(std::uint8_t character);
// The same as WriteScreenChar for each of the characters in turn.
void WriteScreenChars(const std::uint8_t* characters, int count);
// Column 1 of the next row, scrolling rows 1-24 from the window's bottom.
void LineEnd();
// Rows 2-24 move up to rows 1-23, the picture with the text; row 24 becomes
// blank; row 25 stays.
void ScrollWindow();
// Puts the hidden hardware cursor on the print position.
void PlaceHardwareCursor();
// The statement is not a key poll: ends a run of empty polls.
void NoteStatement();

}  // namespace console
