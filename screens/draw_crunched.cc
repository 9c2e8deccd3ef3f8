#include <algorithm>

#include "screens/crunch_codes.h"
#include "screens/display.h"

namespace screens {
namespace {

constexpr std::uint8_t BlinkBit = 0x80;
constexpr std::uint8_t BackgroundBits = 0x70;
constexpr std::uint8_t ForegroundBits = 0x0F;

// What the decoder carries from code to code; set up afresh at every call.
struct DrawState {
  std::uint8_t attribute = 0;  // black on black until the stream sets colours
  std::size_t row_start = 0;
};

}  // namespace

void DrawCrunched(const CrunchedImage& image, std::uint16_t cell_offset) {
  std::optional<CellWriter> writer = SelectScreen();
  if (!writer) return;
  // The stream is length bytes long, and never more than the record holds.
  const std::span<const std::uint8_t> all = ImageData(image);
  const std::span<const std::uint8_t> stream =
      all.first(std::min<std::size_t>(ImageLength(image), all.size()));
  DrawState state{.attribute = 0, .row_start = cell_offset};
  writer->position = cell_offset;
  std::size_t next = 0;
  while (next < stream.size()) {
    const std::uint8_t byte = stream[next++];
    const CrunchCode code = CodeOf[byte];
    // A run whose operands are cut off by the end of the data is dropped.
    if (stream.size() - next < static_cast<std::size_t>(OperandBytes(code))) return;
    switch (code) {
      case CrunchCode::Foreground:
        state.attribute = static_cast<std::uint8_t>((state.attribute & ~ForegroundBits) | byte);
        break;
      case CrunchCode::Background:
        state.attribute = static_cast<std::uint8_t>((state.attribute & ~BackgroundBits) |
                                                    (byte - BackgroundCode) << 4);
        break;
      case CrunchCode::NewRow:
        state.row_start += pc::RowBytes;
        writer->position = state.row_start;
        break;
      case CrunchCode::BlankRun:
        PutCells(*writer, ' ', state.attribute, stream[next], false);
        next += 1;
        break;
      case CrunchCode::CharacterRun:
        PutCells(*writer, stream[next + 1], state.attribute, stream[next], false);
        next += 2;
        break;
      case CrunchCode::BlinkToggle:
        state.attribute ^= BlinkBit;
        break;
      case CrunchCode::PassedOver:
        break;
      case CrunchCode::Character:
        PutCells(*writer, byte, state.attribute, 0, false);
        break;
    }
  }
}

}  // namespace screens
