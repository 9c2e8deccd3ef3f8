#include "platform/keyboard.h"

#include <array>

namespace pc {
namespace {

// One row per physical key: what it gives alone, with Shift, with Ctrl and
// with Alt, as character code << 8 | scan code... written here as
// {character, scan}; None where the BIOS gives nothing.
struct Row {
  Key key;
  std::uint16_t normal, shift, ctrl, alt;  // character << 8 | scan
};
constexpr std::uint16_t None = 0xFFFF;
constexpr std::uint16_t K(std::uint8_t character, std::uint8_t scan) {
  return static_cast<std::uint16_t>(character << 8 | scan);
}

constexpr Row KeyTable[] = {
    {Key::Esc, K(0x1B, 0x01), K(0x1B, 0x01), K(0x1B, 0x01), K(0x00, 0x01)},
    {Key::Digit1, K('1', 0x02), K('!', 0x02), None, K(0, 0x78)},
    {Key::Digit2, K('2', 0x03), K('@', 0x03), K(0, 0x03), K(0, 0x79)},
    {Key::Digit3, K('3', 0x04), K('#', 0x04), None, K(0, 0x7A)},
    {Key::Digit4, K('4', 0x05), K('$', 0x05), None, K(0, 0x7B)},
    {Key::Digit5, K('5', 0x06), K('%', 0x06), None, K(0, 0x7C)},
    {Key::Digit6, K('6', 0x07), K('^', 0x07), K(0x1E, 0x07), K(0, 0x7D)},
    {Key::Digit7, K('7', 0x08), K('&', 0x08), None, K(0, 0x7E)},
    {Key::Digit8, K('8', 0x09), K('*', 0x09), None, K(0, 0x7F)},
    {Key::Digit9, K('9', 0x0A), K('(', 0x0A), None, K(0, 0x80)},
    {Key::Digit0, K('0', 0x0B), K(')', 0x0B), None, K(0, 0x81)},
    {Key::Minus, K('-', 0x0C), K('_', 0x0C), K(0x1F, 0x0C), K(0, 0x82)},
    {Key::Equals, K('=', 0x0D), K('+', 0x0D), None, K(0, 0x83)},
    {Key::Backspace, K(0x08, 0x0E), K(0x08, 0x0E), K(0x7F, 0x0E), K(0, 0x0E)},
    {Key::Tab, K(0x09, 0x0F), K(0, 0x0F), K(0, 0x94), K(0, 0xA5)},
    {Key::LeftBracket, K('[', 0x1A), K('{', 0x1A), K(0x1B, 0x1A), K(0, 0x1A)},
    {Key::RightBracket, K(']', 0x1B), K('}', 0x1B), K(0x1D, 0x1B), K(0, 0x1B)},
    {Key::Enter, K(0x0D, 0x1C), K(0x0D, 0x1C), K(0x0A, 0x1C), K(0, 0x1C)},
    {Key::Semicolon, K(';', 0x27), K(':', 0x27), None, K(0, 0x27)},
    {Key::Quote, K('\'', 0x28), K('"', 0x28), None, K(0, 0x28)},
    {Key::Backquote, K('`', 0x29), K('~', 0x29), None, K(0, 0x29)},
    {Key::Backslash, K('\\', 0x2B), K('|', 0x2B), K(0x1C, 0x2B), K(0, 0x2B)},
    {Key::Comma, K(',', 0x33), K('<', 0x33), None, K(0, 0x33)},
    {Key::Period, K('.', 0x34), K('>', 0x34), None, K(0, 0x34)},
    {Key::Slash, K('/', 0x35), K('?', 0x35), None, K(0, 0x35)},
    {Key::PadStar, K('*', 0x37), K('*', 0x37), K(0, 0x96), K(0, 0x37)},
    {Key::Space, K(' ', 0x39), K(' ', 0x39), K(' ', 0x39), K(' ', 0x39)},
    {Key::F1, K(0, 0x3B), K(0, 0x54), K(0, 0x5E), K(0, 0x68)},
    {Key::F2, K(0, 0x3C), K(0, 0x55), K(0, 0x5F), K(0, 0x69)},
    {Key::F3, K(0, 0x3D), K(0, 0x56), K(0, 0x60), K(0, 0x6A)},
    {Key::F4, K(0, 0x3E), K(0, 0x57), K(0, 0x61), K(0, 0x6B)},
    {Key::F5, K(0, 0x3F), K(0, 0x58), K(0, 0x62), K(0, 0x6C)},
    {Key::F6, K(0, 0x40), K(0, 0x59), K(0, 0x63), K(0, 0x6D)},
    {Key::F7, K(0, 0x41), K(0, 0x5A), K(0, 0x64), K(0, 0x6E)},
    {Key::F8, K(0, 0x42), K(0, 0x5B), K(0, 0x65), K(0, 0x6F)},
    {Key::F9, K(0, 0x43), K(0, 0x5C), K(0, 0x66), K(0, 0x70)},
    {Key::F10, K(0, 0x44), K(0, 0x5D), K(0, 0x67), K(0, 0x71)},
    {Key::F11, K(0, 0x85), K(0, 0x87), K(0, 0x89), K(0, 0x8B)},
    {Key::F12, K(0, 0x86), K(0, 0x88), K(0, 0x8A), K(0, 0x8C)},
    // The grey cursor block: with Shift the same as alone.
    {Key::Home, K(0, 0x47), K(0, 0x47), K(0, 0x77), K(0, 0x97)},
    {Key::Up, K(0, 0x48), K(0, 0x48), K(0, 0x8D), K(0, 0x98)},
    {Key::PageUp, K(0, 0x49), K(0, 0x49), K(0, 0x84), K(0, 0x99)},
    {Key::PadMinus, K('-', 0x4A), K('-', 0x4A), K(0, 0x8E), K(0, 0x4A)},
    {Key::Left, K(0, 0x4B), K(0, 0x4B), K(0, 0x73), K(0, 0x9B)},
    {Key::Pad5, None, K('5', 0x4C), K(0, 0x8F), None},
    {Key::Right, K(0, 0x4D), K(0, 0x4D), K(0, 0x74), K(0, 0x9D)},
    {Key::PadPlus, K('+', 0x4E), K('+', 0x4E), K(0, 0x90), K(0, 0x4E)},
    {Key::End, K(0, 0x4F), K(0, 0x4F), K(0, 0x75), K(0, 0x9F)},
    {Key::Down, K(0, 0x50), K(0, 0x50), K(0, 0x91), K(0, 0xA0)},
    {Key::PageDown, K(0, 0x51), K(0, 0x51), K(0, 0x76), K(0, 0xA1)},
    {Key::Insert, K(0, 0x52), K(0, 0x52), K(0, 0x92), K(0, 0xA2)},
    {Key::Delete, K(0, 0x53), K(0, 0x53), K(0, 0x93), K(0, 0xA3)},
};

constexpr std::uint16_t Pick(const Row& row, Modifiers m) {
  if (m.alt) return row.alt;
  if (m.ctrl) return row.ctrl;
  if (m.shift) return row.shift;
  return row.normal;
}

bool IsKeypad(Key key) {
  return key == Key::PadStar || key == Key::PadMinus || key == Key::PadPlus || key == Key::Pad5;
}

bool IsLetter(Key key) {
  const auto scan = static_cast<std::uint8_t>(key);
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

// The letter that a letter key types, lower case.
char LetterOf(Key key) {
  static constexpr char Rows[] = "qwertyuiop....asdfghjkl.....zxcvbnm";
  return Rows[static_cast<std::uint8_t>(key) - 0x10];
}

}  // namespace

std::optional<Keystroke> KeystrokeFor(Key key, Modifiers modifiers) {
  const auto scan = static_cast<std::uint8_t>(key);
  if (IsLetter(key)) {
    const auto lower = static_cast<std::uint8_t>(LetterOf(key));
    if (modifiers.alt) return Keystroke{0, scan};
    if (modifiers.ctrl) return Keystroke{static_cast<std::uint8_t>(lower - 'a' + 1), scan};
    if (modifiers.shift) return Keystroke{static_cast<std::uint8_t>(lower - 'a' + 'A'), scan};
    return Keystroke{lower, scan};
  }
  for (const Row& row : KeyTable) {
    if (row.key != key) continue;
    const std::uint16_t code = Pick(row, modifiers);
    if (code == None) return std::nullopt;
    return Keystroke{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
  }
  return std::nullopt;
}

Keystroke KeystrokeForCharacter(std::uint8_t character) {
  if (character == 0) return Keystroke{0, 0};
  const auto lower = static_cast<std::uint8_t>(character | 0x20);
  if (lower >= 'a' && lower <= 'z') {
    for (std::uint8_t scan = 0x10; scan <= 0x32; ++scan) {
      const auto key = static_cast<Key>(scan);
      if (IsLetter(key) && static_cast<std::uint8_t>(LetterOf(key)) == lower) {
        return Keystroke{character, scan};
      }
    }
  }
  // The key that types it alone or with Shift (Enter for 13, Esc for 27),
  // then Ctrl with a letter, then the other Ctrl combinations.
  for (const auto column : {&Row::normal, &Row::shift}) {
    for (const Row& row : KeyTable) {
      if (IsKeypad(row.key)) continue;  // the main block's key comes first
      if (row.*column != None && (row.*column >> 8) == character) {
        return Keystroke{character, static_cast<std::uint8_t>(row.*column & 0xFF)};
      }
    }
  }
  if (character >= 1 && character <= 26) {
    return Keystroke{character,
                     KeystrokeForCharacter(static_cast<std::uint8_t>(character - 1 + 'a')).scan};
  }
  for (const Row& row : KeyTable) {
    if (row.ctrl != None && (row.ctrl >> 8) == character) {
      return Keystroke{character, static_cast<std::uint8_t>(row.ctrl & 0xFF)};
    }
  }
  return Keystroke{character, 0};
}

bool IsModifierKey(Key key) {
  switch (key) {
    case Key::Ctrl:
    case Key::LeftShift:
    case Key::RightShift:
    case Key::Alt:
    case Key::CapsLock:
    case Key::NumLock:
    case Key::ScrollLock:
      return true;
    default:
      return false;
  }
}

}  // namespace pc
