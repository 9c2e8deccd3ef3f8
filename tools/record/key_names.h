// The names a key script gives the PC's keys: "Enter", "F1", "Ctrl+C".
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace record {

// A named key with its modifiers held, as the user would press it.
struct NamedKey {
  pc::Key key;
  pc::Modifiers modifiers;
};

// Reads a key name (letters' case does not matter): a key such as "Esc",
// "PageDown", "F10", "A" or "7", after any of "Shift+", "Ctrl+" and "Alt+".
std::optional<NamedKey> KeyOfName(std::string_view name);

}  // namespace record
