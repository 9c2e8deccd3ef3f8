#include "platform/terminal/terminal_caps.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/terminal/terminfo_colours.h"

namespace pc {
namespace {

// One kind of terminal: the TERM names it goes by, the name it gives in its
// answer to the version query, and what it does.
struct TerminalKind {
  std::string_view term;     // a shell pattern for TERM
  std::string_view version;  // how its version answer starts; empty: it gives none we know
  ColourDepth colour;        // without a terminfo entry, or when it named itself
  bool own_colour;           // its TERM names one program: the terminfo entry cannot lower this
  BlinkBy blink;
  bool erase_keeps_colour;
  bool synchronized_update;
  bool answers_queries;
};

constexpr auto T = BlinkBy::Terminal, R = BlinkBy::Renderer;
constexpr auto C8 = ColourDepth::Ansi8, C16 = ColourDepth::Ansi16, C256 = ColourDepth::Palette256,
               C24 = ColourDepth::TrueColour;

// The first row whose TERM pattern matches is the terminal's kind. kitty and
// Alacritty show SGR 5 as steady text, so the renderer blinks for them; the
// Linux console has its own row in CapsFor.
constexpr TerminalKind Kinds[] = {
    // TERM           version       colour own  blink erase sync  queries
    {"xterm-kitty*", "kitty(", C24, true, R, true, true, true},
    {"alacritty*", "alacritty", C24, true, R, true, true, true},
    {"foot*", "foot(", C24, true, T, true, true, true},
    {"wezterm*", "WezTerm", C24, true, T, true, true, true},
    {"contour*", "contour", C24, true, T, true, true, true},
    {"xterm-ghostty*", "ghostty", C24, true, T, true, true, true},
    {"tmux*", "tmux ", C256, false, T, true, false, true},
    {"screen*", "", C256, false, T, false, false, false},  // it would print what it does not know
    {"rxvt*", "", C256, false, T, true, false, true},
    {"xterm*", "XTerm(", C256, false, T, true, false, true},
    {"vte*", "VTE(", C256, false, T, true, false, true},
    {"dumb", "", C8, false, T, false, false, false},
    {"", "", C16, false, T, false, false, false},  // no TERM: assume little, ask nothing
    {"*", "", C16, false, T, false, false, true},
};

// Kinds that only the environment tells apart from what TERM says.
constexpr std::string_view KittyKind = "xterm-kitty", WezTermKind = "wezterm", TmuxKind = "tmux";

// Depths that a TERM name's suffix promises when there is no terminfo entry.
struct NameDepth {
  std::string_view pattern;
  ColourDepth colour;
};
// The plain names of the commonest terminals are eight colours in the
// terminfo database everywhere: that is the first frame's guess for them.
constexpr NameDepth NameDepths[] = {
    {"*-direct*", C24}, {"*-256color*", C256}, {"*-88color*", C256}, {"*-16color*", C16},
    {"*-8color*", C8},  {"*-color", C8},       {"xterm", C8},        {"rxvt", C8},
    {"screen", C8},     {"tmux", C8},
};

bool Matches(std::string_view pattern, std::string_view text) {
  return fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), 0) == 0;
}

const TerminalKind& KindOfTerm(std::string_view term) {
  return *std::find_if(std::begin(Kinds), std::end(Kinds),
                       [term](const TerminalKind& kind) { return Matches(kind.term, term); });
}

int VersionNumber(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

ColourDepth DepthOfColours(int colours) {
  if (colours >= 0x1000000) return C24;
  if (colours >= 88) return C256;
  if (colours >= 16) return C16;
  return C8;
}

// The terminal has named itself: its kind's ways, and its colours where they
// are the program's own (an xterm's depend on how it was built: TERM's
// entry stays the word on them).
void TakeKind(TerminalCaps& caps, const TerminalKind& kind) {
  if (kind.own_colour) caps.colour = std::max(caps.colour, kind.colour);
  caps.blink = kind.blink;
  caps.erase_keeps_colour = kind.erase_keeps_colour;
  caps.synchronized_update = caps.synchronized_update || kind.synchronized_update;
  caps.answers_queries = kind.answers_queries;
}

// A name whose colours the table knows for sure: the first frame needs no
// terminfo entry read for it.
bool NameSettlesColours(std::string_view term) {
  return KindOfTerm(term).own_colour || Matches("*-256color*", term) || Matches("*-direct*", term);
}

bool IsLinuxConsole(std::string_view term) {
  return term == "linux" || term.starts_with("linux-");
}

// The locale loaded: its character set, or the C locale's where it is not
// installed.
void LoadLocale(TerminalEnvironment& environment, std::string_view locale) {
  const std::optional<std::string> codeset = LoadedCodeset(locale);
  if (!codeset) environment.locale_missing = locale;
  environment.charset = &OutputCharset::For(codeset ? *codeset : AsciiCodeset);
}

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

TerminalCaps CapsFor(const TerminalEnvironment& environment) {
  TerminalCaps caps;
  const std::string_view term = environment.term;
  if (IsLinuxConsole(term)) {
    caps.linux_console = true;
    // Back to 8 bits where the locale is not UTF-8; a locale named for UTF-8
    // that is missing says the console was set up for UTF-8 all the same.
    caps.console_back_to_8bit =
        !environment.charset->IsUtf8() && CodesetOfName(environment.locale_missing) != "UTF-8";
    caps.locale_charset = environment.charset;
    caps.colour = C8;  // it shows bold as the bright colour
    caps.cursor = CursorStyle::LinuxConsole;
    caps.erase_keeps_colour = true;
    caps.answers_queries = false;  // it would print the parts of a query it does not know
    return caps;
  }
  const TerminalKind* kind = &KindOfTerm(term);
  if (environment.in_kitty && !environment.in_tmux) kind = &KindOfTerm(KittyKind);
  if (environment.term_program == "WezTerm") kind = &KindOfTerm(WezTermKind);
  // Under tmux, TERM is often "screen": tmux itself is the terminal we talk to.
  if (environment.in_tmux && Matches("screen*", term)) kind = &KindOfTerm(TmuxKind);

  caps.colour = kind->colour;
  if (environment.terminfo_colours > 0) {
    const ColourDepth listed = DepthOfColours(environment.terminfo_colours);
    caps.colour = kind->own_colour ? std::max(listed, kind->colour) : listed;
  } else {
    for (const NameDepth& entry : NameDepths) {
      if (Matches(entry.pattern, term)) {
        caps.colour = entry.colour;
        break;
      }
    }
  }
  const int vte = VersionNumber(environment.vte_version);
  if (environment.terminfo_direct || environment.colorterm == "truecolor" ||
      environment.colorterm == "24bit" || vte >= 3600) {
    caps.colour = C24;
  }
  caps.blink = kind->blink;
  caps.erase_keeps_colour = kind->erase_keeps_colour;
  caps.synchronized_update = kind->synchronized_update || vte >= 6800;
  caps.answers_queries = kind->answers_queries;
  caps.charset = environment.charset;
  caps.locale_charset = environment.charset;
  return caps;
}

TerminalCaps CapsAfterVersion(const TerminalCaps& caps, std::string_view version) {
  TerminalCaps refined = caps;
  for (const TerminalKind& kind : Kinds) {
    if (!kind.version.empty() && version.starts_with(kind.version)) {
      TakeKind(refined, kind);
      break;
    }
  }
  return refined;
}

TerminalEnvironment EnvironmentOfProcess() {
  TerminalEnvironment environment;
  environment.term = Env("TERM");
  environment.colorterm = Env("COLORTERM");
  environment.term_program = Env("TERM_PROGRAM");
  environment.vte_version = Env("VTE_VERSION");
  environment.in_tmux = !Env("TMUX").empty();
  environment.in_kitty = !Env("KITTY_WINDOW_ID").empty();
  const std::string_view locale = LocaleName();
  const std::string_view promised = CodesetOfName(locale);
  if (!promised.empty()) {
    environment.charset = &OutputCharset::For(promised);
    if (environment.charset->IsUtf8()) environment.locale_unloaded = locale;
  } else {
    LoadLocale(environment, locale);
  }
  environment.terminfo_unread =
      !IsLinuxConsole(environment.term) && !NameSettlesColours(environment.term);
  return environment;
}

bool ReadTheRest(TerminalEnvironment& environment) {
  bool read = false;
  if (environment.terminfo_unread) {
    environment.terminfo_unread = false;
    read = true;
    if (const std::optional<TerminfoColours> entry = ReadTerminfoColours(environment.term)) {
      environment.terminfo_colours = entry->colours;
      environment.terminfo_direct = entry->direct;
    }
  }
  if (!environment.locale_unloaded.empty()) {
    const std::string_view locale = environment.locale_unloaded;
    environment.locale_unloaded = {};
    read = true;
    LoadLocale(environment, locale);
  }
  return read;
}

TerminalCaps CapsAfterReading(const TerminalCaps& caps, const TerminalEnvironment& environment) {
  const TerminalCaps read = CapsFor(environment);
  TerminalCaps refined = caps;
  refined.colour = read.colour;
  refined.charset = read.charset;
  refined.locale_charset = read.locale_charset;
  refined.console_back_to_8bit = read.console_back_to_8bit;
  return refined;
}

}  // namespace pc
