// Keys as a terminal or a browser names them, mapped to the PC's keystrokes
// through the keyboard table: the terminal's and the web back end's one map.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace pc {

// The PC key of a named key (the names of termpaint's and the browser's
// keys: "ArrowUp", "F1", "Enter", ...).
std::optional<Key> KeyOfName(std::string_view name);

// The PC key that types an ASCII character on the US layout.
std::optional<Key> KeyOfCharacter(char32_t character);

// The Ctrl-Break chord: Ctrl+Alt+B, which every terminal can send.
bool IsBreakChord(char32_t character, Modifiers modifiers);

// What the program gets for a named key with modifiers (nothing for
// combinations the PC ignores).
std::optional<InputEvent> EventForNamedKey(Key key, Modifiers modifiers, std::int64_t time_ns);

// What the program gets for a typed character with modifiers: its code page
// 437 keystroke, the key's Ctrl or Alt keystroke, Ctrl-Break for the chord;
// nothing for a character that code page 437 lacks.
std::optional<InputEvent> EventForCharacter(char32_t character, Modifiers modifiers,
                                            std::int64_t time_ns);

// What the program gets for a character U+0080-U+009F, which a terminal's
// meta key makes of a control character: Alt with the control 80h below it
// (so U+0082 is Ctrl+Alt+B, Ctrl-Break).
std::optional<InputEvent> EventForC1(char32_t character, std::int64_t time_ns);

// A key report of the kitty keyboard protocol: the key's code, its shifted
// form (0 if not sent), the modifier bits as sent minus one.
struct KittyKey {
  std::uint32_t code = 0;
  std::uint32_t shifted = 0;
  std::uint32_t modifiers = 0;
  bool release = false;
};

// What the program gets for a kitty key report: a keystroke, a lone
// modifier or lock key going down, Ctrl-Break (Ctrl+Pause), or nothing.
std::optional<InputEvent> EventForKittyKey(const KittyKey& key, std::int64_t time_ns);

}  // namespace pc
