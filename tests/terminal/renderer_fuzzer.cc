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
#include <string>
#include <vector>

#include "platform/terminal/renderer.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using terminal_test::EmulatedTerminal;

void CheckControlBytes(const std::string& bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != 0x1B && byte != '\r' && byte != '\n' && byte != '\b') std::abort();
  }
}

std::vector<std::uint8_t>& ShownCells(const pc::Display& display) {
  static std::vector<std::uint8_t> shown;
  const std::uint8_t* cells = display.Current().Data();
  shown.assign(cells, cells + pc::ShownBytes);
  return shown;
}

void CheckShows(EmulatedTerminal& terminal, const pc::Display& display, bool mono) {
  const std::string difference =
      terminal.DifferenceSinceLast(ShownCells(display), display.Cursor(), mono);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
}

// The PC's start screen on a terminal whose contents nobody knows: the
// bytes the renderer sends for it, and what it knows afterwards. The same
// for every input of a kind of terminal and cursor look, so made and
// checked on the terminal emulator once.
struct Start {
  bool made = false;
  pc::Frame frame;
  std::string bytes;
  pc::TerminalState state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  pc::TerminalCaps caps;
  caps.colour = static_cast<pc::ColourDepth>(data[0] % 4);
  caps.erase_keeps_colour = (data[0] & 0x04) != 0;
  caps.synchronized_update = (data[0] & 0x08) != 0;
  caps.blink = (data[0] & 0x10) != 0 ? pc::BlinkBy::Renderer : pc::BlinkBy::Terminal;
  const bool mono = (data[0] & 0x20) != 0;
  // Where the renderer blinks, the terminal shows blinking cells without
  // the attribute: only the terminal's own blinking is compared.
  const bool compared = caps.blink == pc::BlinkBy::Terminal;
  // A display as the PC starts it, and a terminal emulator of each colour
  // depth, made once and started over for each input.
  static const pc::Display start;
  static pc::Display display;
  display = start;
  if (mono) display.SetMode(pc::ModeMonochrome);
  static std::array<std::unique_ptr<EmulatedTerminal>, 4> terminals;
  auto& made = terminals[static_cast<std::size_t>(caps.colour)];
  if (!made) {
    made = std::make_unique<EmulatedTerminal>(pc::ScreenRows, pc::ScreenColumns, caps.colour);
  }
  EmulatedTerminal& terminal = *made;
  terminal.Reset();
  // The start screen, with the cursor shown or hidden and shaped as in
  // the first frame.
  display.Cursor().visible = (data[1] & 0x80) != 0;
  display.Cursor().shape =
      (data[2] & 0x80) != 0 ? pc::CursorShape::HalfBlock : pc::CursorShape::Underline;
  static std::array<Start, 256> starts;
  Start& first = starts[(data[0] & 0x3F) << 2 | (data[1] & 0x80) >> 6 | (data[2] & 0x80) >> 7];
  if (!first.made) {
    first.frame = pc::FrameOf(display, caps, true);
    first.bytes = pc::RenderFrame(first.state, first.frame, caps);
    CheckControlBytes(first.bytes);
    terminal.Feed(first.bytes);
    if (compared) CheckShows(terminal, display, mono);
    first.made = true;
  } else {
    terminal.Feed(first.bytes);
    terminal.KnownToShow(ShownCells(display));
  }
  pc::TerminalState state = first.state;
  // The frame follows the stores cell by cell; at the end it must be the
  // frame of the whole display.
  static pc::Frame frame;
  frame = first.frame;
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
      const std::size_t cell = offset / 2;
      const std::uint8_t* stored = display.Current().Data() + 2 * cell;
      const pc::CellLook look = pc::LookOf(stored[0], stored[1], mono, caps, true);
      frame.cells[cell] = look.cell;
      frame.pens[cell] = look.pen;
      pos += 3;
    }
    ++pos;
    frame.cursor = display.Cursor();
    const std::string bytes = pc::RenderFrame(state, frame, caps);
    CheckControlBytes(bytes);
    terminal.Feed(bytes);
    if (compared) CheckShows(terminal, display, mono);
  }
  const pc::Frame whole = pc::FrameOf(display, caps, true);
  if (whole.cells != frame.cells || whole.pens != frame.pens) std::abort();
  return 0;
}
