// DrawCrunched over arbitrary records, video modes and cell offsets: it must
// never crash, never read past the record or its length, and never store
// outside the video buffers. The input is a mode byte, a 16-bit cell offset
// and then the record, header first.
#include <algorithm>
#include <array>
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

// The mark of a byte never drawn.
constexpr std::uint8_t Unwritten = 0xEE;

// Is every byte of the buffer still the mark?
bool Untouched(const pc::VideoBuffer& buffer) {
  static const std::vector<std::uint8_t> marks(pc::ColourBufferBytes, Unwritten);
  return std::memcmp(buffer.Data(), marks.data(), buffer.Size()) == 0;
}

// Does the buffer show, cell by cell, what the review decoder laid out (the
// mark where it drew nothing)? The harness's own reads, in bounds by
// construction, go without the address checks that would make this loop
// the costliest part of an input.
__attribute__((no_sanitize("address", "undefined", "coverage"))) bool ShowsDecoded(
    const pc::VideoBuffer& buffer, const std::vector<crunch::DecodedRow>& rows) {
  const std::uint8_t* shown = buffer.Data();  // 80 cells a row, as decoded
  for (const crunch::DecodedRow& row : rows) {
    for (const crunch::DecodedCell& cell : row) {
      const std::uint8_t character = cell.drawn ? cell.character : Unwritten;
      const std::uint8_t attribute = cell.drawn ? cell.attribute : Unwritten;
      if (shown[0] != character || shown[1] != attribute) return false;
      shown += 2;
    }
  }
  return true;
}

// One draw of the record with both buffers marked, in the mode, the cursor
// at the top left and the beam where a new display's starts. Gives the
// buffer of the mode (where an unsupported mode's message goes too), after
// checking that the other one was not touched; the caller marks it again.
pc::VideoBuffer& Draw(pc::ScriptedBackend& backend, pc::Machine& machine, std::uint8_t mode,
                      const std::vector<std::uint8_t>& record, std::uint16_t offset) {
  backend.Rewind();
  pc::Display& display = machine.display();
  display.SetMode(mode);
  display.Cursor() = {};
  // Every eighth retrace is a vertical one; the read after its start is
  // where a new display's first read falls.
  while ((display.WaitForRetraceStart() & pc::StatusVerticalRetrace) == 0) {
  }
  machine.Run([&] { screens::DrawCrunched(screens::CrunchedImage{record}, offset); });
  const bool mono = display.Mode() == pc::ModeMonochrome;
  if (!Untouched(mono ? display.Colour() : display.Mono())) std::abort();
  return mono ? display.Mono() : display.Colour();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // One machine for every input; a draw leaves the buffer it used to be
  // marked again, and the other as it was.
  static pc::ScriptedBackend backend;
  static pc::Machine machine(backend);
  [[maybe_unused]] static const bool marked = [] {
    machine.display().Colour().Fill(Unwritten);
    machine.display().Mono().Fill(Unwritten);
    return true;
  }();
  const std::uint8_t mode = Modes[data[0] & 3];
  const auto offset = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  // The record on the heap at its exact size, so a read past it is caught.
  const std::vector<std::uint8_t> record(data + 3, data + size);
  pc::VideoBuffer& drawn = Draw(backend, machine, mode, record, offset);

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
      static std::array<std::uint8_t, pc::ColourBufferBytes> first;
      const std::size_t bytes = drawn.Size();
      std::memcpy(first.data(), drawn.Data(), bytes);
      drawn.Fill(Unwritten);
      const std::vector<std::uint8_t> cut(record.begin(),
                                          record.begin() + static_cast<long>(length) + 6);
      const pc::VideoBuffer& drawn_cut = Draw(backend, machine, mode, cut, offset);
      if (&drawn_cut != &drawn || std::memcmp(drawn_cut.Data(), first.data(), bytes) != 0)
        std::abort();
    }
  }
  drawn.Fill(Unwritten);
  return 0;
}
