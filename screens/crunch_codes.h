// The codes of a crunched stream: what every byte value means. Shared by the
// renderer, the encoder and the review decoder.
#pragma once

#include <array>
#include <cstdint>

namespace screens {

enum class CrunchCode : std::uint8_t {
  Foreground,    // 00h-0Fh: attribute bits 0-3 take the value
  Background,    // 10h-17h: bits 4-6 take the value minus 10h, blink stays
  NewRow,        // 18h: 160 bytes on from the row start
  BlankRun,      // 19h n: n + 1 blanks
  CharacterRun,  // 1Ah n c: n + 1 cells of character c (any value)
  BlinkToggle,   // 1Bh: attribute bit 7 inverted
  PassedOver,    // 1Ch-1Fh: no effect
  Character,     // 20h-FFh: one cell of this character
};

constexpr std::uint8_t ForegroundCode = 0x00;
constexpr std::uint8_t BackgroundCode = 0x10;
constexpr std::uint8_t NewRowCode = 0x18;
constexpr std::uint8_t BlankRunCode = 0x19;
constexpr std::uint8_t CharacterRunCode = 0x1A;
constexpr std::uint8_t BlinkToggleCode = 0x1B;
constexpr std::uint8_t FirstCharacterCode = 0x20;
// A run's count byte means one cell more than its value.
constexpr int MaxRunCells = 256;

namespace detail {
struct CodeRange {
  int first;
  int last;
  CrunchCode code;
};
constexpr CodeRange CodeRanges[] = {
    {0x00, 0x0F, CrunchCode::Foreground},   {0x10, 0x17, CrunchCode::Background},
    {0x18, 0x18, CrunchCode::NewRow},       {0x19, 0x19, CrunchCode::BlankRun},
    {0x1A, 0x1A, CrunchCode::CharacterRun}, {0x1B, 0x1B, CrunchCode::BlinkToggle},
    {0x1C, 0x1F, CrunchCode::PassedOver},   {0x20, 0xFF, CrunchCode::Character},
};
constexpr std::array<CrunchCode, 256> MakeCodeTable() {
  std::array<CrunchCode, 256> table{};
  for (const CodeRange& range : CodeRanges) {
    for (int value = range.first; value <= range.last; ++value) table[value] = range.code;
  }
  return table;
}
}  // namespace detail

// The meaning of each byte value of a stream.
constexpr std::array<CrunchCode, 256> CodeOf = detail::MakeCodeTable();

// Operand bytes that follow each code.
constexpr int OperandBytes(CrunchCode code) {
  return code == CrunchCode::BlankRun ? 1 : code == CrunchCode::CharacterRun ? 2 : 0;
}

}  // namespace screens
