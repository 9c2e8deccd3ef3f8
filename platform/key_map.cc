#include "platform/key_map.h"

#include "platform/cp437.h"

namespace pc {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr NamedKey NamedKeys[] = {
    {"Enter", Key::Enter},
    {"Space", Key::Space},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Delete", Key::Delete},
    {"End", Key::End},
    {"Home", Key::Home},
    {"Insert", Key::Insert},
    {"PageDown", Key::PageDown},
    {"PageUp", Key::PageUp},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"ArrowUp", Key::Up},
    {"NumpadDivide", Key::Slash},
    {"NumpadMultiply", Key::PadStar},
    {"NumpadSubtract", Key::PadMinus},
    {"NumpadAdd", Key::PadPlus},
    {"NumpadEnter", Key::Enter},
    {"NumpadDecimal", Key::Period},
    {"Numpad0", Key::Digit0},
    {"Numpad1", Key::Digit1},
    {"Numpad2", Key::Digit2},
    {"Numpad3", Key::Digit3},
    {"Numpad4", Key::Digit4},
    {"Numpad5", Key::Pad5},
    {"Numpad6", Key::Digit6},
    {"Numpad7", Key::Digit7},
    {"Numpad8", Key::Digit8},
    {"Numpad9", Key::Digit9},
    {"Escape", Key::Esc},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
};

// Kitty's codes for keys without a character.
struct KittyCode {
  std::uint32_t code;
  Key key;
};

constexpr KittyCode KittyCodes[] = {
    {27, Key::Esc},        {13, Key::Enter},    {9, Key::Tab},         {127, Key::Backspace},
    {57409, Key::Delete},  {57410, Key::Slash}, {57411, Key::PadStar}, {57412, Key::PadMinus},
    {57413, Key::PadPlus}, {57414, Key::Enter}, {57417, Key::Left},    {57418, Key::Right},
    {57419, Key::Up},      {57420, Key::Down},  {57421, Key::PageUp},  {57422, Key::PageDown},
    {57423, Key::Home},    {57424, Key::End},   {57425, Key::Insert},  {57426, Key::Delete},
    {57427, Key::Pad5},
};

// The keypad digits 0-9 as they are with Num Lock off.
constexpr Key KeypadNavigation[] = {Key::Insert, Key::End,   Key::Down, Key::PageDown, Key::Left,
                                    Key::Pad5,   Key::Right, Key::Home, Key::Up,       Key::PageUp};

constexpr std::uint32_t KittyKeypad0 = 57399;
constexpr std::uint32_t KittyKeypadDecimal = 57409;
constexpr std::uint32_t KittyPause = 57362;
constexpr std::uint32_t KittyCapsLock = 57358, KittyNumLock = 57360;
constexpr std::uint32_t KittyFirstModifier = 57441, KittyLastModifier = 57454;
constexpr std::uint32_t KittyShift = 1, KittyAlt = 2, KittyCtrl = 4, KittyCapsLockOn = 64,
                        KittyNumLockOn = 128;

InputEvent KeyEvent(Keystroke keystroke, std::int64_t time_ns) {
  return {InputEvent::Kind::Key, keystroke, 0, time_ns};
}

bool IsAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<Key> KeyOfName(std::string_view name) {
  for (const NamedKey& entry : NamedKeys) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

std::optional<Key> KeyOfCharacter(char32_t character) {
  if (character < 0x20 || character >= 0x7F) return std::nullopt;
  const std::uint8_t scan = KeystrokeForCharacter(static_cast<std::uint8_t>(character)).scan;
  if (scan == 0) return std::nullopt;
  return static_cast<Key>(scan);
}

bool IsBreakChord(char32_t character, Modifiers modifiers) {
  return (character == 'b' || character == 'B') && modifiers.ctrl && modifiers.alt;
}

std::optional<InputEvent> EventForNamedKey(Key key, Modifiers modifiers, std::int64_t time_ns) {
  const std::optional<Keystroke> keystroke = KeystrokeFor(key, modifiers);
  if (!keystroke) return std::nullopt;
  return KeyEvent(*keystroke, time_ns);
}

std::optional<InputEvent> EventForCharacter(char32_t character, Modifiers modifiers,
                                            std::int64_t time_ns) {
  if (IsBreakChord(character, modifiers))
    return InputEvent{InputEvent::Kind::Break, {}, 0, time_ns};
  if (modifiers.ctrl || modifiers.alt || (modifiers.shift && IsAsciiLetter(character))) {
    const char32_t lower = IsAsciiLetter(character) ? (character | 0x20) : character;
    const std::optional<Key> key = KeyOfCharacter(lower);
    if (!key) return std::nullopt;
    return EventForNamedKey(*key, modifiers, time_ns);
  }
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (!code) return std::nullopt;
  return KeyEvent(KeystrokeForCharacter(*code), time_ns);
}

std::optional<InputEvent> EventForC1(char32_t character, std::int64_t time_ns) {
  // The controls that are keys of their own; the others are Ctrl with the
  // character 40h above them.
  constexpr struct {
    char32_t control;
    Key key;
  } ControlKeys[] = {
      {0x08, Key::Backspace}, {0x09, Key::Tab}, {0x0D, Key::Enter}, {0x1B, Key::Esc}};
  const char32_t control = character - 0x80;
  for (const auto& entry : ControlKeys) {
    if (entry.control == control) return EventForNamedKey(entry.key, {false, false, true}, time_ns);
  }
  const char32_t letter = control == 0 ? U' ' : control + 0x40;
  return EventForCharacter(letter, {false, true, true}, time_ns);
}

std::optional<InputEvent> EventForKittyKey(const KittyKey& key, std::int64_t time_ns) {
  if (key.release) return std::nullopt;
  const std::uint32_t bits = key.modifiers;
  const Modifiers modifiers{(bits & KittyShift) != 0, (bits & KittyCtrl) != 0,
                            (bits & KittyAlt) != 0};
  if ((key.code >= KittyFirstModifier && key.code <= KittyLastModifier) ||
      (key.code >= KittyCapsLock && key.code <= KittyNumLock)) {
    return InputEvent{InputEvent::Kind::ModifierDown, {}, 0, time_ns};
  }
  if (key.code == KittyPause) {
    if (!modifiers.ctrl) return std::nullopt;
    return InputEvent{InputEvent::Kind::Break, {}, 0, time_ns};
  }
  if (key.code >= KittyKeypad0 && key.code < KittyKeypadDecimal) {
    const std::uint32_t digit = key.code - KittyKeypad0;
    if ((bits & KittyNumLockOn) == 0) {
      return EventForNamedKey(KeypadNavigation[digit], modifiers, time_ns);
    }
    return EventForCharacter(U'0' + digit, modifiers, time_ns);
  }
  if (key.code == KittyKeypadDecimal && (bits & KittyNumLockOn) != 0) {
    return EventForCharacter(U'.', modifiers, time_ns);
  }
  for (const KittyCode& entry : KittyCodes) {
    if (entry.code == key.code) return EventForNamedKey(entry.key, modifiers, time_ns);
  }
  if (key.code < 0x20 || (key.code >= 0xE000 && key.code < 0xF900) || key.code > 0x10FFFF) {
    return std::nullopt;  // other function keys: nothing on the PC
  }
  char32_t character = key.code;
  if (IsAsciiLetter(character)) {
    // Caps Lock turns the letter's case, Shift turns it back.
    const bool upper = modifiers.shift != ((bits & KittyCapsLockOn) != 0);
    character = upper ? (character & ~char32_t{0x20}) : (character | 0x20);
    if (modifiers.ctrl || modifiers.alt) return EventForCharacter(character, modifiers, time_ns);
    return EventForCharacter(character, {}, time_ns);
  }
  if (modifiers.shift && key.shifted != 0) {
    character = key.shifted;
    return EventForCharacter(character, {false, modifiers.ctrl, modifiers.alt}, time_ns);
  }
  if (modifiers.shift && !modifiers.ctrl && !modifiers.alt) {
    const std::optional<Key> pc_key = KeyOfCharacter(character);
    if (!pc_key) return std::nullopt;
    return EventForNamedKey(*pc_key, modifiers, time_ns);
  }
  return EventForCharacter(character, modifiers, time_ns);
}

}  // namespace pc
