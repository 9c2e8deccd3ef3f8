#include "appgen/console.h"

#include "appgen/run_time.h"
#include "platform/host.h"
#include "platform/teletype.h"

namespace appgen {
namespace {

ConsoleState state;

pc::Machine& Pc() {
  return pc::Current();
}

constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t EmptyKeyCode = 3;

// The text modes the program keeps: colour text 0-3 and monochrome text 7.
bool IsTextMode(std::uint8_t mode) {
  return mode <= pc::ModeColour80 || mode == pc::ModeMonochrome;
}

// One code of a text, as the console writes it at the cursor: the teletype
// with the current attribute, for the characters and a scroll's new row.
void WriteCode(std::uint8_t code) {
  pc::Machine& machine = Pc();
  pc::Teletype(machine.display(), machine.speaker(), code, state.CurrentAttr);
}

// Ctrl-Break was pressed: the keys waiting are dropped, "^C" and a line end
// appear at the cursor, and the program ends with exit code 255.
void CheckBreak() {
  if (!state.BreakSeen) return;
  state.BreakSeen = false;
  Pc().keyboard().Discard();
  for (const std::uint8_t code : {std::uint8_t{'^'}, std::uint8_t{'C'}, CarriageReturn, LineFeed}) {
    WriteCode(code);
  }
  StopProgram(255);
}

}  // namespace

Text CutTo(std::string_view text, std::size_t capacity) {
  return Text(text.substr(0, std::min(capacity, TextCapacity)));
}

ConsoleState& Console() {
  return state;
}

void StartConsole() {
  state = ConsoleState{};
  pc::Machine& machine = Pc();
  pc::Display& display = machine.display();
  if (!IsTextMode(display.Mode())) {
    // Setting mode 3 clears the screen to light grey blanks and homes the cursor.
    display.SetMode(pc::ModeColour80);
    for (int row = 0; row < pc::ScreenRows; ++row) {
      for (int column = 0; column < pc::ScreenColumns; ++column) {
        display.Colour().StoreCell(pc::CellOffset(row, column), ' ', 0x07);
      }
    }
    display.Cursor().row = display.Cursor().column = 0;
  }
  // The emulated adapter reports its rows; every text mode it has is 80 wide.
  state.screen_columns = pc::ScreenColumns;
  state.screen_rows = pc::ScreenRows;
  const pc::HardwareCursor& cursor = display.Cursor();
  state.CurrentAttr = display.Current().Load(pc::CellOffset(cursor.row, cursor.column) + 1) & 0x7F;
  machine.keyboard().SetBreakHandler([] { state.BreakSeen = true; });
}

void WipeScreen() {
  pc::Display& display = Pc().display();
  for (int row = 0; row < state.screen_rows; ++row)
    display.Current().BlankRow(row, state.CurrentAttr);
  display.Cursor().row = display.Cursor().column = 0;
}

void GotoCell(std::uint8_t column, std::uint8_t row) {
  if (column < 1 || column > state.screen_columns || row < 1 || row > state.screen_rows) return;
  pc::HardwareCursor& cursor = Pc().display().Cursor();
  cursor.column = column - 1;
  cursor.row = row - 1;
}

void SetInk(std::uint8_t colour) {
  const std::uint8_t ink = colour < 16 ? colour : static_cast<std::uint8_t>((colour & 0x0F) | 0x80);
  state.CurrentAttr = static_cast<std::uint8_t>((state.CurrentAttr & 0x70) | ink);
}

void SetPaper(std::uint8_t colour) {
  state.CurrentAttr = static_cast<std::uint8_t>((state.CurrentAttr & 0x8F) | ((colour & 7) << 4));
}

void ShowText(std::string_view text) {
  for (const char c : text.substr(0, TextCapacity)) WriteCode(static_cast<std::uint8_t>(c));
  CheckBreak();
}

void ShowChar(std::uint8_t character) {
  ShowText(std::string(1, static_cast<char>(character)));
}

void EndScreenLine() {
  ShowText("\r\n");
}

std::uint8_t ReadKeyCode() {
  std::uint8_t code = 0;
  if (state.PendingCode != 0) {
    code = state.PendingCode;
    state.PendingCode = 0;
  } else {
    pc::Machine& machine = Pc();
    while (machine.keyboard().Empty()) machine.Wait();
    const pc::Keystroke key = *machine.keyboard().Take();
    if (key.character != 0) {
      code = key.character;
    } else if (key.scan != 0) {
      state.PendingCode = key.scan;
    } else {
      code = EmptyKeyCode;
    }
  }
  CheckBreak();
  return code;
}

void ToneOn(std::uint16_t tone_hz) {
  Pc().speaker().ToneOn(tone_hz);
}

void ToneOff() {
  Pc().speaker().ToneOff();
}

void WaitMs(std::uint16_t delay_ms) {
  pc::Machine& machine = Pc();
  const std::int64_t until_ns = machine.NowNs() + delay_ms * pc::NsPerMs;
  while (machine.NowNs() < until_ns) machine.Wait(until_ns);
}

void Beep() {
  ToneOn(900);
  WaitMs(50);
  ToneOff();
}

void CopyToVideo(std::span<const std::uint8_t> image, std::size_t byte_count) {
  pc::VideoBuffer& colour = Pc().display().Colour();
  const std::size_t count = std::min(byte_count, image.size());
  for (std::size_t offset = 0; offset < count; ++offset) colour.Store(offset, image[offset]);
}

}  // namespace appgen
