// The program the terminal benchmarks measure, on the real terminal back end.
//   bench_probe echo    : echoes each key at the cursor; Esc ends
//   bench_probe cell    : each key changes one cell away from the cursor; Esc ends
//   bench_probe scroll  : a full screen of text; each key scrolls rows 1-24 by one
//   bench_probe screen <file> : shows 4000 bytes of video memory from the file; Esc ends
//   bench_probe first   : draws a full screen and ends at once
//   bench_probe poll|sleep <seconds> : a key-poll loop or one long sleep, then ends
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/terminal/run.h"

namespace {

void Fill(pc::Display& display, std::uint8_t attribute) {
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      display.Colour().StoreCell(pc::CellOffset(row, column), ' ', attribute);
    }
  }
}

void DrawText(pc::Display& display) {
  for (int row = 0; row < pc::ScreenRows; ++row) {
    const std::string text =
        "Line " + std::to_string(row + 1) + " of the request, some words on it";
    for (std::size_t c = 0; c < text.size(); ++c) {
      display.Colour().StoreCell(pc::CellOffset(row, static_cast<int>(c)),
                                 static_cast<std::uint8_t>(text[c]), 0x07);
    }
  }
}

// Rows 1-24 up by one, the last blank: the request machine's text window.
void ScrollWindow(pc::Display& display) {
  display.Colour().ScrollUp(0, 23, 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "echo";
  const std::string argument = argc > 2 ? argv[2] : "";
  return pc::RunInTerminal([&] {
    pc::Machine& machine = pc::Current();
    pc::Display& display = machine.display();
    Fill(display, 0x07);
    display.Cursor() = {10, 0, true, pc::CursorShape::Underline};
    if (scenario == "first") {
      DrawText(display);
      machine.dos().Exit(0);
    }
    if (scenario == "poll" || scenario == "sleep") {
      const std::int64_t end_ns = std::atoll(argument.c_str()) * pc::NsPerSecond;
      if (scenario == "sleep") {
        while (machine.NowNs() < end_ns) machine.Wait(end_ns);
      } else {
        while (machine.keyboard().Empty() && machine.NowNs() < end_ns) {
          machine.Pump();
          if (machine.keyboard().Empty()) machine.Wait();
        }
      }
      machine.dos().Exit(0);
    }
    if (scenario == "scroll") DrawText(display);
    if (scenario == "screen") {
      std::FILE* file = std::fopen(argument.c_str(), "rb");
      for (std::size_t offset = 0; file != nullptr && offset < pc::ShownBytes; ++offset) {
        const int byte = std::fgetc(file);
        display.Colour().Store(offset, static_cast<std::uint8_t>(byte < 0 ? 0 : byte));
      }
      if (file != nullptr) std::fclose(file);
      display.Cursor().visible = false;
    }
    for (;;) {
      machine.Wait();
      while (const auto key = machine.keyboard().Take()) {
        if (key->character == 27) machine.dos().Exit(0);
        if (scenario == "echo") machine.dos().WriteChar(key->character);
        if (scenario == "cell")
          display.Colour().StoreCell(pc::CellOffset(5, 40), key->character, 0x07);
        if (scenario == "scroll") ScrollWindow(display);
      }
    }
  });
}
