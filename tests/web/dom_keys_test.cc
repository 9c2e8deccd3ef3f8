// The browser's keys as the PC gets them: DOM code, key and modifiers to
// keystroke, lone shift keys, Ctrl-Break, pasted text.
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

struct DomCase {
  std::string code;
  std::string key;
  DomModifiers modifiers;
  InputEvent::Kind kind;
  Keystroke keystroke;  // for keys
};

constexpr DomModifiers None{};
constexpr DomModifiers Shift{.shift = true};
constexpr DomModifiers Ctrl{.ctrl = true};
constexpr DomModifiers Alt{.alt = true};
constexpr DomModifiers CtrlAlt{.ctrl = true, .alt = true};
constexpr DomModifiers AltGraph{.ctrl = true, .alt = true, .alt_graph = true};
constexpr auto KeyKind = InputEvent::Kind::Key;

TEST(DomKeys, KeysGiveThePcKeystrokes) {
  const DomCase cases[] = {
      {"KeyA", "a", None, KeyKind, {'a', 0x1E}},
      {"KeyA", "A", Shift, KeyKind, {'A', 0x1E}},
      {"KeyA", "A", None, KeyKind, {'A', 0x1E}},  // Caps Lock: the text says so
      {"KeyC", "c", Ctrl, KeyKind, {0x03, 0x2E}},
      {"KeyX", "x", Alt, KeyKind, {0x00, 0x2D}},
      {"Digit2", "@", Shift, KeyKind, {'@', 0x03}},
      {"Enter", "Enter", None, KeyKind, {0x0D, 0x1C}},
      {"Escape", "Escape", None, KeyKind, {0x1B, 0x01}},
      {"Tab", "Tab", Shift, KeyKind, {0x00, 0x0F}},
      {"Backspace", "Backspace", None, KeyKind, {0x08, 0x0E}},
      {"Space", " ", None, KeyKind, {' ', 0x39}},
      {"F1", "F1", None, KeyKind, {0x00, 0x3B}},
      {"F12", "F12", None, KeyKind, {0x00, 0x86}},
      {"ArrowUp", "ArrowUp", None, KeyKind, {0x00, 0x48}},
      {"Numpad7", "7", {.num_lock = true}, KeyKind, {'7', 0x08}},
      {"Numpad7", "Home", None, KeyKind, {0x00, 0x47}},
      // A non-US layout's own letter, as code page 437 has it.
      {"Semicolon", "\xC3\xA9", None, KeyKind, {0x82, 0x00}},
      // AltGr with a key types its character, not Ctrl+Alt.
      {"KeyQ", "@", AltGraph, KeyKind, {'@', 0x03}},
      // Each shift and lock key alone, left and right alike.
      {"ShiftLeft", "Shift", Shift, InputEvent::Kind::ModifierDown, {}},
      {"ShiftRight", "Shift", Shift, InputEvent::Kind::ModifierDown, {}},
      {"ControlLeft", "Control", Ctrl, InputEvent::Kind::ModifierDown, {}},
      {"ControlRight", "Control", Ctrl, InputEvent::Kind::ModifierDown, {}},
      {"AltLeft", "Alt", Alt, InputEvent::Kind::ModifierDown, {}},
      {"AltRight", "Alt", Alt, InputEvent::Kind::ModifierDown, {}},
      {"AltRight", "AltGraph", AltGraph, InputEvent::Kind::ModifierDown, {}},
      {"CapsLock", "CapsLock", None, InputEvent::Kind::ModifierDown, {}},
      {"NumLock", "NumLock", None, InputEvent::Kind::ModifierDown, {}},
      {"ScrollLock", "ScrollLock", None, InputEvent::Kind::ModifierDown, {}},
      {"Pause", "Cancel", Ctrl, InputEvent::Kind::Break, {}},
      {"Pause", "Pause", Ctrl, InputEvent::Kind::Break, {}},
      {"KeyB", "b", CtrlAlt, InputEvent::Kind::Break, {}},
  };
  for (const DomCase& c : cases) {
    const std::optional<InputEvent> event = EventForDomKey(c.code, c.key, c.modifiers, 7);
    ASSERT_TRUE(event.has_value()) << c.code << " " << c.key;
    EXPECT_EQ(event->kind, c.kind) << c.code << " " << c.key;
    EXPECT_EQ(event->time_ns, 7) << c.code;
    if (c.kind == KeyKind) {
      EXPECT_EQ(event->keystroke, c.keystroke)
          << c.code << " " << c.key << ": got " << int{event->keystroke.character} << ","
          << int{event->keystroke.scan};
    }
  }
}

TEST(DomKeys, KeysThePcLacksGiveNothing) {
  EXPECT_FALSE(EventForDomKey("Pause", "Pause", None, 0));
  EXPECT_FALSE(EventForDomKey("MetaLeft", "Meta", None, 0));
  EXPECT_FALSE(EventForDomKey("AudioVolumeUp", "AudioVolumeUp", None, 0));
  EXPECT_FALSE(EventForDomKey("KeyA", "\xE2\x82\xAC", None, 0));  // the euro sign
}

TEST(DomKeys, PastedTextTypesKeys) {
  EXPECT_EQ(EventForPastedCharacter('\n', 0)->keystroke, (Keystroke{0x0D, 0x1C}));
  EXPECT_EQ(EventForPastedCharacter('\t', 0)->keystroke, (Keystroke{0x09, 0x0F}));
  EXPECT_EQ(EventForPastedCharacter('Z', 0)->keystroke, (Keystroke{'Z', 0x2C}));
  EXPECT_EQ(EventForPastedCharacter(U'\u00E9', 0)->keystroke, (Keystroke{0x82, 0x00}));
  EXPECT_FALSE(EventForPastedCharacter(U'\u20AC', 0));
}

}  // namespace
}  // namespace pc
