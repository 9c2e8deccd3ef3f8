// How video memory shows on the terminal: each attribute's look in either
// mode, and the frame made from the display's cells.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/terminal/renderer.h"

namespace pc {
namespace {

// A monochrome attribute as a pen: normal, bright, underlined, reverse or
// invisible, with blink. Brightness lights up the character's dots, so the
// dark characters of reverse video (78h, F8h) stay black.
Pen MonoPen(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  Pen pen = attribute & PenBlink;
  if (background == 7 && foreground == 0) return pen | PenBackground;
  if (foreground == 0) return pen;
  pen |= bright ? 15 : 7;
  if (foreground == 1) pen |= PenUnderline;
  return pen;
}

// A blank shows only its background: its foreground and blink make no difference.
ScreenCell Normalized(std::uint8_t character, Pen pen) {
  if (character == 0) character = ' ';
  if (character == ' ' && (pen & PenUnderline) == 0) pen &= PenBackground;
  return {character, pen};
}

// LookOf, made part of the loop over a frame's cells.
[[gnu::always_inline]] inline CellLook CellLookOf(std::uint8_t character, std::uint8_t attribute,
                                                  bool mono, const TerminalCaps& caps,
                                                  bool blink_visible) {
  Pen pen = mono ? MonoPen(attribute) : attribute;
  bool blinks = false;
  if ((pen & PenBlink) != 0 && caps.blink == BlinkBy::Renderer) {
    pen &= static_cast<Pen>(~PenBlink);
    blinks = character != ' ' && character != 0;
    if (!blink_visible) character = ' ';
  }
  return {Normalized(character, pen), pen, blinks};
}

// How a cell of each attribute shows, for one kind of screen, in one word
// (read with one access): its pen, the pen it shows a blank in, whether its
// character shows as a blank (a blink in its hidden phase) and whether the
// renderer blinks it.
using AttributeLook = std::uint64_t;
constexpr int LookBlankPenShift = 16;
constexpr AttributeLook LookHides = std::uint64_t{1} << 32;
constexpr AttributeLook LookBlinks = std::uint64_t{1} << 33;
using AttributeLooks = std::array<AttributeLook, 256>;

// The looks of every attribute, made once from the cell's look for each
// mode, blinker and blink phase.
const AttributeLooks& AttributeLooksOf(bool mono, bool renderer_blinks, bool blink_visible) {
  static const std::array<AttributeLooks, 8> all = [] {
    std::array<AttributeLooks, 8> tables{};
    for (int kind = 0; kind < 8; ++kind) {
      TerminalCaps caps;
      caps.blink = (kind & 2) != 0 ? BlinkBy::Renderer : BlinkBy::Terminal;
      for (int attribute = 0; attribute < 256; ++attribute) {
        const auto code = static_cast<std::uint8_t>(attribute);
        const CellLook letter = CellLookOf('A', code, (kind & 1) != 0, caps, (kind & 4) != 0);
        const CellLook blank = CellLookOf(' ', code, (kind & 1) != 0, caps, (kind & 4) != 0);
        tables[kind][attribute] = letter.pen | AttributeLook{blank.cell.pen} << LookBlankPenShift |
                                  (letter.cell.character == ' ' ? LookHides : 0) |
                                  (letter.blinks ? LookBlinks : 0);
      }
    }
    return tables;
  }();
  return all[(mono ? 1 : 0) | (renderer_blinks ? 2 : 0) | (blink_visible ? 4 : 0)];
}

}  // namespace

CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool mono, const TerminalCaps& caps,
                bool blink_visible) {
  return CellLookOf(character, attribute, mono, caps, blink_visible);
}

Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible) {
  static_assert(ColourBufferBytes >= ShownBytes && MonoBufferBytes >= ShownBytes);
  Frame frame;
  const AttributeLooks& looks = AttributeLooksOf(display.Mode() == ModeMonochrome,
                                                 caps.blink == BlinkBy::Renderer, blink_visible);
  const std::uint8_t* bytes = display.Current().Data();
  bool blinks = false;
  // Four cells at a time, in words: each access to memory is checked under
  // the sanitizers. A cell is its character, a zero byte and its pen.
  static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, pen) == 2);
  static_assert(std::endian::native == std::endian::little);
  constexpr int Group = 4;
  static_assert(CellCount % Group == 0);
  for (int index = 0; index < CellCount; index += Group) {
    std::uint64_t memory;
    std::memcpy(&memory, bytes + 2 * index, sizeof memory);
    std::uint64_t first_cells = 0, last_cells = 0, pens = 0;
    for (int i = 0; i < Group; ++i) {
      const auto code = static_cast<std::uint8_t>(memory >> 16 * i);
      const AttributeLook look = looks[static_cast<std::uint8_t>(memory >> (16 * i + 8))];
      const std::uint64_t pen = look & 0xFFFF;
      const bool blank = code == 0 || code == ' ' || (look & LookHides) != 0;
      const std::uint64_t cell =
          blank ? ' ' | (look >> LookBlankPenShift & 0xFFFF) << 16 : code | pen << 16;
      (i < 2 ? first_cells : last_cells) |= cell << 32 * (i % 2);
      pens |= pen << 16 * i;
      blinks |= (look & LookBlinks) != 0 && code != 0 && code != ' ';
    }
    std::memcpy(static_cast<void*>(&frame.cells[index]), &first_cells, sizeof first_cells);
    std::memcpy(static_cast<void*>(&frame.cells[index + 2]), &last_cells, sizeof last_cells);
    std::memcpy(&frame.pens[index], &pens, sizeof pens);
  }
  frame.blinks = blinks;
  frame.cursor = display.Cursor();
  return frame;
}

}  // namespace pc
