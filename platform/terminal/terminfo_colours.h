// What the terminfo entry of a terminal name says about its colours.
#pragma once

#include <optional>
#include <string_view>

namespace pc {

struct TerminfoColours {
  int colours = 0;      // the colors capability; 0 when the entry lacks it
  bool direct = false;  // RGB or Tc: 24-bit colour
};

// The entry's colours; nothing when there is no entry for the name.
std::optional<TerminfoColours> ReadTerminfoColours(std::string_view term);

}  // namespace pc
