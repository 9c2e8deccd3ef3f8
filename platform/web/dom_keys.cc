#include "platform/web/dom_keys.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/key_map.h"

namespace pc {
namespace {

// The shift and lock keys, which go down without a keystroke.
constexpr std::array<std::string_view, 9> ModifierCodes = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
    "AltRight",  "CapsLock",   "NumLock",     "ScrollLock",
};

bool IsModifierCode(std::string_view code) {
  return std::find(ModifierCodes.begin(), ModifierCodes.end(), code) != ModifierCodes.end();
}

bool IsAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The one character a key's text holds, if it holds exactly one.
std::optional<char32_t> SingleCharacter(std::string_view key) {
  std::size_t pos = 0;
  const std::optional<char32_t> character = DecodeUtf8(key, pos);
  if (!character || pos != key.size()) return std::nullopt;
  return character;
}

InputEvent Break(std::int64_t time_ns) {
  return {InputEvent::Kind::Break, {}, 0, time_ns};
}

}  // namespace

std::optional<InputEvent> EventForDomKey(std::string_view code, std::string_view key,
                                         DomModifiers modifiers, std::int64_t time_ns) {
  if (IsModifierCode(code)) return InputEvent{InputEvent::Kind::ModifierDown, {}, 0, time_ns};
  if ((code == "Pause" || key == "Cancel") && modifiers.ctrl) return Break(time_ns);
  const Modifiers held{modifiers.shift, modifiers.ctrl && !modifiers.alt_graph,
                       modifiers.alt && !modifiers.alt_graph};
  // The keypad's digits are digits with Num Lock on, arrows and the like
  // without: the key's text already says which.
  if (const std::optional<Key> named = KeyOfName(key == " " ? "Space" : key)) {
    return EventForNamedKey(*named, held, time_ns);
  }
  const std::optional<char32_t> character = SingleCharacter(key);
  if (!character) return std::nullopt;
  if (IsAsciiLetter(*character)) {
    // The text's case already holds Shift and Caps Lock.
    if (held.ctrl || held.alt) return EventForCharacter(*character, held, time_ns);
    return EventForCharacter(*character, {}, time_ns);
  }
  // The text is the shifted character already.
  return EventForCharacter(*character, {false, held.ctrl, held.alt}, time_ns);
}

std::optional<InputEvent> EventForPastedCharacter(char32_t character, std::int64_t time_ns) {
  if (character == '\n') return EventForNamedKey(Key::Enter, {}, time_ns);
  if (character == '\t') return EventForNamedKey(Key::Tab, {}, time_ns);
  return EventForCharacter(character, {}, time_ns);
}

}  // namespace pc
