#include "tools/record/key_names.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace record {
namespace {

struct KeyName {
  std::string_view name;  // lower case
  pc::Key key;
};

using pc::Key;

constexpr KeyName KeyNames[] = {
    {"esc", Key::Esc},
    {"enter", Key::Enter},
    {"backspace", Key::Backspace},
    {"tab", Key::Tab},
    {"space", Key::Space},
    {"up", Key::Up},
    {"down", Key::Down},
    {"left", Key::Left},
    {"right", Key::Right},
    {"home", Key::Home},
    {"end", Key::End},
    {"pageup", Key::PageUp},
    {"pagedown", Key::PageDown},
    {"insert", Key::Insert},
    {"delete", Key::Delete},
    {"f1", Key::F1},
    {"f2", Key::F2},
    {"f3", Key::F3},
    {"f4", Key::F4},
    {"f5", Key::F5},
    {"f6", Key::F6},
    {"f7", Key::F7},
    {"f8", Key::F8},
    {"f9", Key::F9},
    {"f10", Key::F10},
    {"f11", Key::F11},
    {"f12", Key::F12},
    {"1", Key::Digit1},
    {"2", Key::Digit2},
    {"3", Key::Digit3},
    {"4", Key::Digit4},
    {"5", Key::Digit5},
    {"6", Key::Digit6},
    {"7", Key::Digit7},
    {"8", Key::Digit8},
    {"9", Key::Digit9},
    {"0", Key::Digit0},
    {"q", Key::Q},
    {"w", Key::W},
    {"e", Key::E},
    {"r", Key::R},
    {"t", Key::T},
    {"y", Key::Y},
    {"u", Key::U},
    {"i", Key::I},
    {"o", Key::O},
    {"p", Key::P},
    {"a", Key::A},
    {"s", Key::S},
    {"d", Key::D},
    {"f", Key::F},
    {"g", Key::G},
    {"h", Key::H},
    {"j", Key::J},
    {"k", Key::K},
    {"l", Key::L},
    {"z", Key::Z},
    {"x", Key::X},
    {"c", Key::C},
    {"v", Key::V},
    {"b", Key::B},
    {"n", Key::N},
    {"m", Key::M},
};

struct ModifierName {
  std::string_view prefix;  // lower case, with its "+"
  bool pc::Modifiers::*flag;
};

constexpr ModifierName ModifierNames[] = {
    {"shift+", &pc::Modifiers::shift},
    {"ctrl+", &pc::Modifiers::ctrl},
    {"alt+", &pc::Modifiers::alt},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::optional<NamedKey> KeyOfName(std::string_view name) {
  std::string rest = Lower(name);
  NamedKey named{Key::Esc, {}};
  for (bool found = true; found;) {
    found = false;
    for (const ModifierName& modifier : ModifierNames) {
      if (rest.size() > modifier.prefix.size() && rest.starts_with(modifier.prefix)) {
        named.modifiers.*modifier.flag = true;
        rest.erase(0, modifier.prefix.size());
        found = true;
      }
    }
  }
  for (const KeyName& key_name : KeyNames) {
    if (key_name.name == rest) {
      named.key = key_name.key;
      return named;
    }
  }
  return std::nullopt;
}

}  // namespace record
