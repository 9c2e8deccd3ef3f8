// tormex's console: the whole screen as one window, text at the hardware
// cursor in the current attribute, key codes one at a time, the speaker's
// tone, millisecond waits, stored screens copied into video memory, and the
// Ctrl-Break check.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace appgen {

// A text variable of the program: at most 255 characters, code page 437.
using Text = std::string;
constexpr std::size_t TextCapacity = 255;

// The text cut to a variable's capacity, as storing it does.
Text CutTo(std::string_view text, std::size_t capacity);

struct ConsoleState {
  std::uint8_t CurrentAttr = 0x07;
  // The second code of an extended key, still to be handed out; 0 for none.
  std::uint8_t PendingCode = 0;
  bool BreakSeen = false;
  std::uint8_t screen_columns = 80;
  std::uint8_t screen_rows = 25;
};

ConsoleState& Console();

// Sets the console up as the program finds the display: text mode, screen
// size, CurrentAttr from the cell under the cursor, Ctrl-Break taken over.
void StartConsole();

// Every cell a blank in CurrentAttr; the cursor to column 1, row 1.
void WipeScreen();
// The cursor to a 1-based column and row; a position off the screen is ignored.
void GotoCell(std::uint8_t column, std::uint8_t row);
// The foreground colour; 16 and above give the low four bits with blink.
void SetInk(std::uint8_t colour);
// The background colour from the low three bits.
void SetPaper(std::uint8_t colour);
// Writes the text at the cursor (bell, backspace, line feed, carriage return;
// every other code as its glyph), then runs the break check.
void ShowText(std::string_view text);
void ShowChar(std::uint8_t character);
void EndScreenLine();
// The next key code: a character, or 0 then the scan code of a key without
// one, or 3 for the empty key that Ctrl-Break leaves. Waits for a key.
std::uint8_t ReadKeyCode();

void ToneOn(std::uint16_t tone_hz);
void ToneOff();
// Waits that many milliseconds; keys typed meanwhile stay in the buffer.
void WaitMs(std::uint16_t delay_ms);
// A 900 Hz tone for 50 ms.
void Beep();
// Copies the bytes to the start of the colour video buffer, whatever the
// mode; the cursor does not move.
void CopyToVideo(std::span<const std::uint8_t> image, std::size_t byte_count);

}  // namespace appgen
