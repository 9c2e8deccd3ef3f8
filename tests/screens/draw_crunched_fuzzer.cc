// DrawCrunched over arbitrary records, video modes and cell offsets: it must
// never crash, never read past the record or its length, and never store
// outside the video buffers. The input is a mode byte, a 16-bit cell offset
// and then the record, header first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "screens/display.h"
#include "tools/crunch/crunch_stream.h"

namespace {

constexpr std::uint8_t Modes[] = {pc::ModeColour80, pc::ModeMonochrome, pc::ModeMono80,
                                  pc::ModeColour40};

// The mark of a byte never drawn.
constexpr std::uint8_t Unwritten = 0xEE;

// Every byte of the buffer becomes the mark.
void Mark(pc::VideoBuffer& buffer) {
  for (std::size_t offset = 0; offset < buffer.Size(); ++offset) buffer.Store(offset, Unwritten);
}

// Is every byte of the buffer still the mark?
bool Untouched(const pc::VideoBuffer& buffer) {
  return std::all_of(buffer.Data(), buffer.Data() + buffer.Size(),
                     [](std::uint8_t byte) { return byte == Unwritten; });
}

// The bytes of the buffer.
std::vector<std::uint8_t> BytesOf(const pc::VideoBuffer& buffer) {
  return {buffer.Data(), buffer.Data() + buffer.Size()};
}

// Do the buffer's bytes show, cell by cell, what the review decoder laid
// out (the mark where it drew nothing)?
bool ShowsDecoded(const std::vector<std::uint8_t>& shown,
                  const std::vector<crunch::DecodedRow>& rows) {
  std::size_t offset = 0;  // 80 cells a row, as decoded
  for (const crunch::DecodedRow& row : rows) {
    for (const crunch::DecodedCell& cell : row) {
      const std::uint8_t character = cell.drawn ? cell.character : Unwritten;
      const std::uint8_t attribute = cell.drawn ? cell.attribute : Unwritten;
      if (offset + 1 >= shown.size()) return false;
      if (shown[offset] != character || shown[offset + 1] != attribute) return false;
      offset += 2;
    }
  }
  return true;
}

// The bytes of the buffer of the mode (where an unsupported mode's message
// goes too) after one draw of the record on a new machine, with both
// buffers marked, in the mode, the cursor at the top left and the beam where
// a new display's starts; the other buffer must stay untouched.
std::vector<std::uint8_t> Draw(std::uint8_t mode, const std::vector<std::uint8_t>& record,
                               std::uint16_t offset) {
  pc::ScriptedBackend backend;
  pc::Machine machine(backend);
  pc::Display& display = machine.display();
  Mark(display.Colour());
  Mark(display.Mono());
  display.SetMode(mode);
  machine.Run([&] { screens::DrawCrunched(screens::CrunchedImage{record}, offset); });
  const bool mono = display.Mode() == pc::ModeMonochrome;
  if (!Untouched(mono ? display.Colour() : display.Mono())) std::abort();
  return BytesOf(mono ? display.Mono() : display.Colour());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = Modes[data[0] & 3];
  const auto offset = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  // The record on the heap at its exact size, so a read past it is caught.
  const std::vector<std::uint8_t> record(data + 3, data + size);
  const std::vector<std::uint8_t> drawn = Draw(mode, record, offset);

  // At offset 0 on the colour buffer the review decoder must agree with the
  // renderer on every shown cell.
  if (mode == pc::ModeColour80 && offset == 0 && (data[0] & 4) != 0 && record.size() >= 6) {
    const std::size_t length = record[4] | record[5] << 8;
    const std::size_t available = std::min(length, record.size() - 6);
    if (!ShowsDecoded(drawn, crunch::DecodeStream({record.data() + 6, available}))) std::abort();
  }

  // Bytes behind the length must make no difference.
  if (record.size() >= 6) {
    const std::size_t length = record[4] | record[5] << 8;
    if (length + 6 < record.size()) {
      const std::vector<std::uint8_t> cut(record.begin(),
                                          record.begin() + static_cast<long>(length) + 6);
      if (Draw(mode, cut, offset) != drawn) std::abort();
    }
  }
  return 0;
}
