// Random video memory, frame after frame, in every kind of terminal: what
// the terminal emulator shows is always exactly the PC's screen, and no
// byte below 20h reaches the terminal but the escape sequences' own and the
// cursor moves the renderer means to send.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/terminal/renderer.h"
#include "tests/terminal/vterm_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  pc::TerminalCaps caps;
  caps.colour = static_cast<pc::ColourDepth>(data[0] % 4);
  caps.erase_keeps_colour = (data[0] & 0x04) != 0;
  caps.synchronized_update = (data[0] & 0x08) != 0;
  caps.blink = (data[0] & 0x10) != 0 ? pc::BlinkBy::Renderer : pc::BlinkBy::Terminal;
  const bool mono = (data[0] & 0x20) != 0;
  // A display as the PC starts it, and a terminal emulator of each colour
  // depth, made once and started over for each input.
  static const pc::Display start;
  static pc::Display display;
  display = start;
  if (mono) display.SetMode(pc::ModeMonochrome);
  pc::TerminalState state;
  static std::array<std::unique_ptr<terminal_test::EmulatedTerminal>, 4> terminals;
  auto& made = terminals[static_cast<std::size_t>(caps.colour)];
  if (!made) {
    made = std::make_unique<terminal_test::EmulatedTerminal>(pc::ScreenRows, pc::ScreenColumns,
                                                             caps.colour);
  }
  terminal_test::EmulatedTerminal& terminal = *made;
  terminal.Reset();
  // Each frame: a cursor byte pair, then (offset, value) pairs up to a 0xFF marker.
  std::size_t pos = 1;
  while (pos + 2 <= size) {
    display.Cursor() = {
        data[pos] % pc::ScreenRows, data[pos + 1] % pc::ScreenColumns, (data[pos] & 0x80) != 0,
        (data[pos + 1] & 0x80) != 0 ? pc::CursorShape::HalfBlock : pc::CursorShape::Underline};
    pos += 2;
    while (pos + 3 <= size && data[pos] != 0xFF) {
      const std::size_t offset =
          (static_cast<std::size_t>(data[pos]) << 8 | data[pos + 1]) % pc::ShownBytes;
      display.Current().Store(offset, data[pos + 2]);
      pos += 3;
    }
    ++pos;
    const std::string bytes = pc::RenderFrame(state, pc::FrameOf(display, caps, true), caps);
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 && byte != 0x1B && byte != '\r' && byte != '\n' && byte != '\b') std::abort();
    }
    terminal.Feed(bytes);
    // Where the renderer blinks, the terminal shows blinking cells without
    // the attribute: only the terminal's own blinking is compared.
    if (caps.blink != pc::BlinkBy::Terminal) continue;
    const std::uint8_t* cells = display.Current().Data();
    static std::vector<std::uint8_t> shown;
    shown.assign(cells, cells + pc::ShownBytes);
    const std::string difference = terminal.DifferenceSinceLast(shown, display.Cursor(), mono);
    if (!difference.empty()) {
      std::fprintf(stderr, "%s\n", difference.c_str());
      std::abort();
    }
  }
  return 0;
}
