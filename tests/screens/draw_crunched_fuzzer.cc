// DrawCrunched over arbitrary records, video modes and cell offsets: it must
// never crash, never read past the record or its length, and never store
// outside the video buffers. The input is a mode byte, a 16-bit cell offset
// and then the record, header first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "screens/display.h"
#include "tools/crunch/crunch_stream.h"

namespace {

constexpr std::uint8_t Modes[] = {pc::ModeColour80, pc::ModeMonochrome, pc::ModeMono80,
                                  pc::ModeColour40};

// Both buffers filled with EEh, the mark of a cell never drawn; made once.
const pc::Display& MarkedDisplay() {
  static const pc::Display marked = [] {
    pc::Display display;
    for (pc::VideoBuffer* buffer : {&display.Colour(), &display.Mono()}) {
      for (std::size_t at = 0; at < buffer->Size(); ++at) buffer->Store(at, 0xEE);
    }
    return display;
  }();
  return marked;
}

// Both buffers after one draw of the record on a blank screen, into screen
// (whose room is kept from input to input).
void Draw(pc::Machine& machine, std::uint8_t mode, const std::vector<std::uint8_t>& record,
          std::uint16_t offset, std::vector<std::uint8_t>& screen) {
  machine.Run([&] {
    pc::Display& display = pc::Current().display();
    display = MarkedDisplay();
    display.SetMode(mode);
    display.Cursor() = {};
    screens::DrawCrunched(screens::CrunchedImage{record}, offset);
    screen.assign(display.Colour().Data(), display.Colour().Data() + display.Colour().Size());
    screen.insert(screen.end(), display.Mono().Data(),
                  display.Mono().Data() + display.Mono().Size());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static pc::ScriptedBackend backend;
  static pc::Machine machine(backend);
  const std::uint8_t mode = Modes[data[0] & 3];
  const auto offset = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  // The record on the heap at its exact size, so a read past it is caught.
  const std::vector<std::uint8_t> record(data + 3, data + size);
  static std::vector<std::uint8_t> drawn, drawn_cut;
  Draw(machine, mode, record, offset, drawn);

  // Bytes behind the length must make no difference.
  if (record.size() >= 6) {
    const std::size_t length = record[4] | record[5] << 8;
    if (length + 6 < record.size()) {
      const std::vector<std::uint8_t> cut(record.begin(),
                                          record.begin() + static_cast<long>(length) + 6);
      Draw(machine, mode, cut, offset, drawn_cut);
      if (drawn_cut != drawn) std::abort();
    }
  }
  // At offset 0 on the colour buffer the review decoder must agree with the
  // renderer on every shown cell.
  if (mode == pc::ModeColour80 && offset == 0 && (data[0] & 4) != 0 && record.size() >= 6) {
    const std::size_t length = record[4] | record[5] << 8;
    const std::size_t available = std::min(length, record.size() - 6);
    const auto rows = crunch::DecodeStream({record.data() + 6, available});
    for (int row = 0; row < crunch::ScreenDepth; ++row) {
      for (int column = 0; column < crunch::ScreenWidth; ++column) {
        const crunch::DecodedCell& cell = rows[row][column];
        const std::size_t at = pc::CellOffset(row, column);
        const std::uint8_t character = cell.drawn ? cell.character : 0xEE;
        const std::uint8_t attribute = cell.drawn ? cell.attribute : 0xEE;
        if (drawn[at] != character || drawn[at + 1] != attribute) std::abort();
      }
    }
  }
  return 0;
}
