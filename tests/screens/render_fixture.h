// A machine on the scripted back end whose video buffers are filled with a
// marker cell before a draw, so that every cell a draw stores shows, and
// every cell it leaves alone still holds the marker.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "screens/crunched_image.h"

namespace screens {

constexpr std::uint8_t MarkChar = 0xB1;
constexpr std::uint8_t MarkAttr = 0x5A;

// A record of the given header numbers and data bytes.
inline std::vector<std::uint8_t> Record(std::uint16_t width, std::uint16_t depth,
                                        std::uint16_t length, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> record;
  for (const std::uint16_t word : {width, depth, length}) {
    record.push_back(static_cast<std::uint8_t>(word & 0xFF));
    record.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

// A crunched stream as a record whose length is the stream's own.
inline std::vector<std::uint8_t> StreamRecord(const std::vector<std::uint8_t>& stream) {
  return Record(80, 25, static_cast<std::uint16_t>(stream.size()), stream);
}

struct RenderRun {
  pc::ScriptedBackend backend;
  pc::Machine machine{backend};

  // Marks both buffers, sets the mode and runs the draw.
  void Draw(std::uint8_t mode, const std::function<void()>& draw) {
    machine.Run([&] {
      pc::Display& display = pc::Current().display();
      for (pc::VideoBuffer* buffer : {&display.Colour(), &display.Mono()}) {
        for (std::size_t at = 0; at < buffer->Size(); at += 2)
          buffer->StoreCell(at, MarkChar, MarkAttr);
      }
      display.SetMode(mode);
      draw();
    });
  }
  pc::VideoBuffer& Colour() { return machine.display().Colour(); }
  pc::VideoBuffer& Mono() { return machine.display().Mono(); }
};

// Cells a draw is expected to have stored: a text from a byte offset, in one attribute.
struct Cells {
  std::size_t offset;
  std::string text;
  std::uint8_t attribute;
};

// Where the buffer differs from the marker with the expected cells laid
// over it, as "offset: got XX/XX, want XX/XX" lines (empty when it matches).
std::string Differences(const pc::VideoBuffer& buffer, const std::vector<Cells>& expected,
                        bool attributes_kept = false);

}  // namespace screens
