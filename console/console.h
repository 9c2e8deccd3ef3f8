// zolty's console statements: the print position inside the text window of
// rows 1-24, printing straight into video memory in attribute 7, the bell,
// key polls, sleeps that a key ends, the program's end and its fault stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/fault.h"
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

// Sets the console up as the program finds the display at its start.
void StartConsole();

// All 25 rows blank in attribute 7; print position (1, 1).
void ClearScreen();
// Print position to (row, column): rows 1-24 (25 while the key-label line is
// hidden), columns 1-80; anything else stops with "Illegal function call".
void MoveCursor(std::int16_t row, std::int16_t column);
// Prints the text, then a line end.
void PrintLine(std::string_view text);
// Prints the text with no line end.
void PrintText(std::string_view text);
// The bell sounds once, through the operating system's console output.
void RingBell();
// The next pending key as a key text: empty, one character, or 0 and a
// scan code. Never waits; the key is consumed whether wanted or not.
std::string PollKey();
// Waits the seconds out, or until a key goes down (the key stays pending).
void SleepSeconds(std::int32_t seconds);
// Closes every channel and returns to the operating system with exit code 0.
[[noreturn]] void EndProgram();

// The one-character text of a code 0-255; a larger one stops the program.
std::string CharacterOf(int code);

// --- the screen rules, shared with the line input ---
// A new text goes to the screen: on a CGA its stores wait for retraces again.
void StartScreenText();
// Writes one character at the print position, resolving a pending wrap first.
void WriteScreenChar(std::uint8_t character);
// The same as WriteScreenChar for each of the characters in turn.
void WriteScreenChars(const std::uint8_t* characters, int count);
// Column 1 of the next row, scrolling rows 1-24 from the window's bottom.
void LineEnd();
// Puts the hidden hardware cursor on the print position.
void PlaceHardwareCursor();
// The statement is not a key poll: ends a run of empty polls.
void NoteStatement();
// The end shared by the program's end and its fault stop: the key-label line
// off, the cursor visible with its start-up shape at the print position,
// the handlers removed, exit code 0.
[[noreturn]] void RestoreAndExit();

}  // namespace console
