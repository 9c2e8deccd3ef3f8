// Random video memory, frame after frame, in every kind of terminal: what
// the terminal emulator shows is always exactly the PC's screen, and no
// byte below 20h reaches the terminal but the escape sequences' own and the
// cursor moves the renderer means to send.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/renderer.h"
#include "tests/fuzz_default_flags.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using terminal_test::EmulatedTerminal;

// The harness's own branches say nothing of the renderer's: they get no
// coverage, so that libFuzzer counts only the renderer's.
#define HARNESS __attribute__((no_sanitize("coverage")))

HARNESS void CheckControlBytes(const std::string& bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != 0x1B && byte != '\r' && byte != '\n' && byte != '\b') std::abort();
  }
}

HARNESS void CheckShows(EmulatedTerminal& terminal, const std::vector<std::uint8_t>& shown,
                        const pc::HardwareCursor& cursor, bool mono) {
  const std::string difference = terminal.DifferenceSinceLast(shown, cursor, mono);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
}

// The PC's start screen on a terminal whose contents nobody knows: its
// frame, the bytes the renderer sends for it, and what it knows
// afterwards. The same for every input of a kind of terminal and cursor
// look, so made and checked on the terminal emulator once.
struct Start {
  bool made = false;
  pc::Frame frame;
  std::string bytes;
  pc::TerminalState state;
};

}  // namespace

// Inputs of up to 512 bytes: some 170 stores in frames, room for screens of
// distinct rows and the frames that scroll them, where libFuzzer's default
// of 4 KB would grow the inputs, and slow the runs, without new ground.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultFlags(argc, argv, {"-max_len=512"});
  return 0;
}

extern "C" HARNESS int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  // depth, made once and started over for each input; each input's stores
  // are undone at its end. shown follows the display's shown cells.
  static const pc::Display start;
  static pc::Display display;
  static std::vector<std::uint8_t> shown;
  static std::vector<std::size_t> stored;  // the offsets this input stores to
  const pc::VideoBuffer& start_buffer = mono ? start.Mono() : start.Colour();
  static const pc::VideoBuffer* shown_start = nullptr;  // the start shown holds, if any
  if (shown_start != &start_buffer) {
    shown.assign(start_buffer.Data(), start_buffer.Data() + pc::ShownBytes);
    shown_start = &start_buffer;
  }
  stored.clear();
  display.SetMode(mono ? pc::ModeMonochrome : start.Mode());
  display.Cursor() = start.Cursor();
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
    pc::TerminalState unknown;
    const std::string bytes = pc::RenderFrame(unknown, first.frame, caps);
    CheckControlBytes(bytes);
    terminal.Feed(bytes);
    if (compared) CheckShows(terminal, shown, display.Cursor(), mono);
    // The terminal emulator keeps the colour on erase, so the start that
    // a terminal which does gets is as right for it, and far shorter where
    // the blanks are otherwise written one by one: the inputs start from
    // that one, checked once too.
    pc::TerminalCaps erasing = caps;
    erasing.erase_keeps_colour = true;
    first.bytes = pc::RenderFrame(first.state, first.frame, erasing);
    CheckControlBytes(first.bytes);
    terminal.Reset();
    terminal.Feed(first.bytes);
    if (compared) CheckShows(terminal, shown, display.Cursor(), mono);
    first.made = true;
  } else {
    terminal.Feed(first.bytes);
    terminal.KnownToShow(shown);
  }
  pc::TerminalState state = first.state;
  // The frame follows the stores cell by cell; at the end it must be the
  // frame of the whole display.
  static pc::Frame frame;
  static const Start* frame_start = nullptr;  // the start frame holds, if any
  if (frame_start != &first) {
    frame = first.frame;
    frame_start = &first;
  }
  static std::string bytes;  // each frame's, in memory kept from input to input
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
      shown[offset] = data[pos + 2];
      stored.push_back(offset);
      const std::size_t cell = offset / 2;
      const pc::CellLook look = pc::LookOf(shown[2 * cell], shown[2 * cell + 1], mono,
                                           caps.blink == pc::BlinkBy::Renderer, true);
      frame.cells[cell] = look.cell;
      frame.pens[cell] = look.pen;
      pos += 3;
    }
    ++pos;
    frame.cursor = display.Cursor();
    pc::RenderFrame(state, frame, caps, bytes);
    CheckControlBytes(bytes);
    terminal.Feed(bytes);
    if (compared) CheckShows(terminal, shown, display.Cursor(), mono);
  }
  const pc::Frame whole = pc::FrameOf(display, caps, true);
  if (std::memcmp(whole.cells.data(), frame.cells.data(), sizeof frame.cells) != 0 ||
      whole.pens != frame.pens) {
    std::abort();
  }
  // The display, the cells shown and the frame back to the start.
  for (const std::size_t offset : stored) {
    display.Current().Store(offset, start_buffer.Load(offset));
    shown[offset] = start_buffer.Load(offset);
    frame.cells[offset / 2] = first.frame.cells[offset / 2];
    frame.pens[offset / 2] = first.frame.pens[offset / 2];
  }
  return 0;
}
