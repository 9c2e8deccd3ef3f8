#include "platform/terminal/terminfo_colours.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/shared_library.h"

namespace pc {
namespace {

// ncurses' terminfo reader, opened only for a TERM whose name does not
// settle the colours: most starts never map it.
struct TinfoLibrary {
  decltype(&setupterm) setup = nullptr;
  decltype(&tigetnum) number = nullptr;
  decltype(&tigetflag) flag = nullptr;
  decltype(&set_curterm) set_current = nullptr;
  decltype(&del_curterm) free = nullptr;

  bool Load() {
    void* const handle = OpenSharedLibrary("libtinfo.so.6");
    return handle != nullptr && FindFunction(handle, setup, "setupterm") &&
           FindFunction(handle, number, "tigetnum") && FindFunction(handle, flag, "tigetflag") &&
           FindFunction(handle, set_current, "set_curterm") &&
           FindFunction(handle, free, "del_curterm");
  }
};

}  // namespace

// The entry is read once at start and let go; reading it writes nothing to
// the terminal. Without the reader there is no entry to read.
std::optional<TerminfoColours> ReadTerminfoColours(std::string_view term) {
  if (term.empty()) return std::nullopt;
  static TinfoLibrary tinfo;
  static const bool loaded = tinfo.Load();
  if (!loaded) return std::nullopt;
  int error = 0;
  if (tinfo.setup(std::string(term).c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
  TerminfoColours entry;
  entry.colours = std::max(tinfo.number("colors"), 0);
  entry.direct = tinfo.flag("RGB") > 0 || tinfo.flag("Tc") > 0;
  tinfo.free(tinfo.set_current(nullptr));
  return entry;
}

}  // namespace pc
