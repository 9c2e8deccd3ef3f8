// Keys as the browser reports them (KeyboardEvent code, key and modifiers),
// mapped to the PC's keystrokes through the keyboard table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host.h"

namespace pc {

struct DomModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // AltGr held: the key's text is the character typed
  bool num_lock = false;
};

// What the program gets for a key going down: a keystroke, a lone shift or
// lock key, Ctrl-Break (Ctrl+Pause, Ctrl+Alt+B), or nothing for keys the PC
// does not have.
std::optional<InputEvent> EventForDomKey(std::string_view code, std::string_view key,
                                         DomModifiers modifiers, std::int64_t time_ns);

// What the program gets for one character of pasted text: its code page 437
// keystroke, Enter for a line break, nothing for characters the PC lacks.
std::optional<InputEvent> EventForPastedCharacter(char32_t character, std::int64_t time_ns);

}  // namespace pc
