// zolty's console statements: the print position inside the text window of
// rows 1-24, printing straight into video memory in attribute 7, the bell,
// key polls, sleeps that a key ends, the program's end and its fault stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_state.h"

namespace console {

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

}  // namespace console
