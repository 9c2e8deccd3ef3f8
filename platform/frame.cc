// How video memory shows: each attribute's look in either mode, and the
// frame made from the display's cells.
#include "platform/frame.h"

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

}  // namespace

CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool mono, bool drawn_blink,
                bool blink_visible) {
  Pen pen = mono ? MonoPen(attribute) : attribute;
  bool blinks = false;
  if ((pen & PenBlink) != 0 && drawn_blink) {
    pen &= static_cast<Pen>(~PenBlink);
    blinks = character != ' ' && character != 0;
    if (!blink_visible) character = ' ';
  }
  return {Normalized(character, pen), pen, blinks};
}

Frame FrameOf(const Display& display, bool drawn_blink, bool blink_visible) {
  Frame frame;
  const bool mono = display.Mode() == ModeMonochrome;
  const std::uint8_t* bytes = display.Current().Data();
  for (int index = 0; index < CellCount; ++index) {
    const CellLook look =
        LookOf(bytes[2 * index], bytes[2 * index + 1], mono, drawn_blink, blink_visible);
    frame.cells[index] = look.cell;
    frame.pens[index] = look.pen;
    frame.blinks = frame.blinks || look.blinks;
  }
  frame.cursor = display.Cursor();
  return frame;
}

}  // namespace pc
