#include "platform/terminal/terminfo_colours.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace pc {

// The entry is read once at start and let go; reading it writes nothing to
// the terminal.
std::optional<TerminfoColours> ReadTerminfoColours(std::string_view term) {
  if (term.empty()) return std::nullopt;
  int error = 0;
  if (setupterm(std::string(term).c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
  TerminfoColours entry;
  entry.colours = std::max(tigetnum("colors"), 0);
  entry.direct = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
  del_curterm(cur_term);
  return entry;
}

}  // namespace pc
