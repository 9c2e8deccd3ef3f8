#include "console/console.h"

#include <algorithm>

#include "console/channel_table.h"
#include "console/channels.h"
#include "console/fault.h"
#include "console/key_labels.h"
#include "platform/host.h"

namespace console {
namespace {

ConsoleState& state = State();

// More empty polls in a row than the menu's longest run of polls between
// two other statements: the program is idling in a tight poll loop, and the
// host may sleep until the next event or clock tick.
constexpr int TightLoopPolls = 4;

pc::Machine& Pc() {
  return pc::Current();
}

// The extended keys (code 0 and a scan code) that a poll hands on, as
// ranges of scan codes; every other one is dropped.
struct ScanRange {
  std::uint8_t first, last;
};
constexpr ScanRange PassedExtendedKeys[] = {
    {3, 3},      // Ctrl-2
    {15, 15},    // Shift-Tab
    {16, 25},    // Alt with Q-P
    {30, 38},    // Alt with A-L
    {44, 50},    // Alt with Z-M
    {59, 68},    // F1-F10
    {71, 73},    // Home, Up, PgUp
    {75, 75},    // Left
    {77, 77},    // Right
    {79, 83},    // End, Down, PgDn, Ins, Del
    {84, 113},   // Shift, Ctrl and Alt with F1-F10
    {114, 119},  // Ctrl with PrtSc, Left, Right, End, PgDn, Home
    {120, 131},  // Alt with 1-9, 0, -, =
    {132, 132},  // Ctrl-PgUp
    {133, 140},  // F11, F12, and with Shift, Ctrl and Alt
};

bool IsPassedExtendedKey(std::uint8_t scan) {
  for (const ScanRange& range : PassedExtendedKeys) {
    if (scan >= range.first && scan <= range.last) return true;
  }
  return false;
}

void BlankRow(int row) {
  Pc().display().Current().BlankRow(row - 1, state.BlankAttr);
}

// The first screen statement hides the cursor and, if the run started on
// row 25, scrolls the window once.
void FirstScreenStatement() {
  if (state.screen_statement_seen) return;
  state.screen_statement_seen = true;
  if (state.scroll_at_first_statement) ScrollWindow();
  Pc().display().Cursor().visible = false;
}

void Print(std::string_view text) {
  NoteStatement();
  FirstScreenStatement();
  const std::size_t room = state.ScreenWidth - (state.PrintColumn - 1);
  if ((text.size() > room || text.size() >= 256) && state.PrintColumn != 1) LineEnd();
  StartScreenText();
  WriteScreenChars(reinterpret_cast<const std::uint8_t*>(text.data()),
                   static_cast<int>(text.size()));
}

}  // namespace

void StartConsole() {
  state = ConsoleState{};
  ForgetAllChannels();
  pc::Display& display = Pc().display();
  const pc::HardwareCursor& cursor = display.Cursor();
  state.start_cursor_visible = cursor.visible;
  state.start_cursor_shape = cursor.shape;
  state.PrintRow = static_cast<std::uint8_t>(cursor.row + 1);
  state.PrintColumn = static_cast<std::uint8_t>(cursor.column + 1);
  if (state.PrintRow > state.WindowBottom) {
    state.PrintRow = state.WindowBottom;
    state.scroll_at_first_statement = true;
  }
  Pc().SetShutdownHandler([] { CloseChannelsQuietly(); });
}

void ClearScreen() {
  NoteStatement();
  FirstScreenStatement();
  Pc().display().Current().BlankRows(state.WindowTop - 1, state.WindowBottom - 1, state.BlankAttr);
  if (state.key_labels_shown) {
    DrawKeyLabels();
  } else {
    BlankRow(state.ScreenRows);
  }
  state.PrintRow = state.WindowTop;
  state.PrintColumn = 1;
  PlaceHardwareCursor();
}

void MoveCursor(std::int16_t row, std::int16_t column) {
  NoteStatement();
  FirstScreenStatement();
  const bool row_ok = (row >= state.WindowTop && row <= state.WindowBottom) ||
                      (row == state.ScreenRows && !state.key_labels_shown);
  const bool column_ok = column >= 1 && column <= state.ScreenWidth;
  if (!row_ok || !column_ok) StopWithError(ErrorMessage::IllegalFunctionCall, site::MoveCursor);
  state.PrintRow = static_cast<std::uint8_t>(row);
  state.PrintColumn = static_cast<std::uint8_t>(column);
  PlaceHardwareCursor();
}

void PrintLine(std::string_view text) {
  Print(text);
  LineEnd();
}

void PrintText(std::string_view text) {
  Print(text);
}

void RingBell() {
  NoteStatement();
  Pc().dos().WriteChar(7);
}

std::string PollKey() {
  pc::Machine& machine = Pc();
  pc::Keyboard& keyboard = machine.keyboard();
  if (keyboard.Empty()) {
    machine.Pump();
    if (keyboard.Empty() && ++state.empty_polls > TightLoopPolls) machine.Wait();
  }
  while (const auto key = keyboard.Take()) {
    state.empty_polls = 0;
    // Grey keys of an enhanced keyboard report 224 with their scan code; a
    // typed character 224 (entered as Alt and digits) has none.
    const bool extended = key->character == 0 || (key->character == 0xE0 && key->scan != 0);
    if (!extended) return std::string(1, static_cast<char>(key->character));
    if (IsPassedExtendedKey(key->scan)) return std::string{'\0', static_cast<char>(key->scan)};
  }
  return {};
}

void SleepSeconds(std::int32_t seconds) {
  NoteStatement();
  pc::Machine& machine = Pc();
  if (!state.handlers_installed) {
    state.handlers_installed = true;
    // Any key that goes down ends the sleep, shift keys and Ctrl-Break included.
    machine.keyboard().SetKeyDownHandler([] {
      if (state.sleeping) state.sleeping = state.countdown_armed = false;
    });
    // The host sleeps until the countdown's last tick; no other tick matters.
    machine.SetTickHandler(
        [] {
          if (state.countdown_armed && --state.countdown_ticks == 0) {
            state.sleeping = state.countdown_armed = false;
          }
        },
        [] { return state.countdown_armed ? std::int64_t{state.countdown_ticks} : pc::NoTick; });
  }
  state.countdown_armed = seconds >= 1 && seconds <= 131071;
  if (state.countdown_armed) {
    const std::int32_t fifths = seconds / 5 + (seconds % 5 >= 3 ? 1 : 0);
    state.countdown_ticks = 18 * seconds + fifths;
  }
  state.sleeping = true;
  while (state.sleeping) machine.Wait();
}

void EndProgram() {
  CloseAllChannels();
  RestoreAndExit();
}

std::string CharacterOf(int code) {
  if (code < 0 || code > 255) StopWithError(ErrorMessage::IllegalFunctionCall, site::CharacterOf);
  return std::string(1, static_cast<char>(code));
}

}  // namespace console
