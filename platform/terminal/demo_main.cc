// A small program to try the terminal back end by hand: coloured cells,
// every code page 437 glyph, a blinking word, and the keys typed with their
// codes. "b" rings the bell, Esc ends.
#include <cstdio>
#include <string_view>

#include "platform/host.h"
#include "platform/terminal/run.h"

namespace {

void PutText(pc::Display& display, int row, int column, std::string_view text,
             std::uint8_t attribute) {
  for (const char c : text) {
    display.Colour().StoreCell(pc::CellOffset(row, column++), static_cast<std::uint8_t>(c),
                               attribute);
  }
}

void DrawDemo(pc::Display& display) {
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      display.Colour().StoreCell(pc::CellOffset(row, column), ' ', 0x07);
    }
  }
  PutText(display, 0, 0, " Terminal back end: type keys to see their codes, b rings, Esc ends ",
          0x1F);
  for (int colour = 0; colour < 16; ++colour) {
    for (int background = 0; background < 8; ++background) {
      const auto attribute = static_cast<std::uint8_t>(background << 4 | colour);
      PutText(display, 2 + background, colour * 5, " Ab ", attribute);
    }
  }
  for (int code = 0; code < 256; ++code) {
    display.Colour().StoreCell(pc::CellOffset(11 + code / 64, 8 + code % 64),
                               static_cast<std::uint8_t>(code), 0x0E);
  }
  PutText(display, 16, 0, "Blinking:", 0x07);
  PutText(display, 16, 10, "ALERT", 0x8C);
}

}  // namespace

int main() {
  return pc::RunInTerminal([] {
    pc::Machine& machine = pc::Current();
    pc::Display& display = machine.display();
    DrawDemo(display);
    display.Cursor() = {18, 0, true, pc::CursorShape::Underline};
    for (;;) {
      machine.Wait();
      while (const auto keystroke = machine.keyboard().Take()) {
        if (keystroke->character == 27) {
          machine.dos().WriteText("\r\nbye\r\n");
          machine.dos().Exit(0);
        }
        if (keystroke->character == 'b') machine.speaker().Bell();
        char line[48];
        std::snprintf(line, sizeof line, "char %02Xh scan %02Xh  ", keystroke->character,
                      keystroke->scan);
        machine.dos().WriteText(line);
        if (keystroke->character >= 32) machine.dos().WriteChar(keystroke->character);
        machine.dos().WriteText("\r\n");
      }
    }
  });
}
