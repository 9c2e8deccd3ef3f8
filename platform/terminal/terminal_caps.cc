#include "platform/terminal/terminal_caps.h"

#include <charconv>
#include <cstdlib>

namespace pc {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

int VersionNumber(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Terminals that draw 24-bit colour, blink nothing and update in sync.
constexpr std::string_view ModernTerms[] = {"xterm-kitty", "alacritty", "foot",
                                            "wezterm",     "contour",   "xterm-ghostty"};

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

TerminalCaps CapsFor(const TerminalEnvironment& environment) {
  TerminalCaps caps;
  const std::string_view term = environment.term;
  bool modern = environment.in_kitty || environment.term_program == "WezTerm";
  for (const std::string_view name : ModernTerms) modern = modern || StartsWith(term, name);

  if (term == "linux" || StartsWith(term, "linux-")) {
    caps.linux_console = true;
    caps.colour = ColourDepth::Ansi16;
    caps.cursor = CursorStyle::LinuxConsole;
    caps.erase_keeps_colour = true;
    caps.answers_queries = false;  // it would print the parts of a query it does not know
    return caps;
  }
  if (environment.colorterm == "truecolor" || environment.colorterm == "24bit" ||
      Contains(term, "direct") || modern || VersionNumber(environment.vte_version) >= 3600) {
    caps.colour = ColourDepth::TrueColour;
  } else if (Contains(term, "256") || StartsWith(term, "xterm") || StartsWith(term, "screen") ||
             StartsWith(term, "tmux") || StartsWith(term, "rxvt")) {
    caps.colour = ColourDepth::Palette256;
  } else {
    caps.colour = ColourDepth::Ansi16;
  }
  // kitty and Alacritty show SGR 5 as steady text.
  if (environment.in_kitty || StartsWith(term, "xterm-kitty") || StartsWith(term, "alacritty")) {
    caps.blink = BlinkBy::Renderer;
  }
  const bool plain_screen = StartsWith(term, "screen") && !environment.in_tmux;
  caps.erase_keeps_colour =
      !plain_screen && (StartsWith(term, "xterm") || modern || StartsWith(term, "tmux") ||
                        StartsWith(term, "screen") || StartsWith(term, "rxvt"));
  caps.synchronized_update = modern || VersionNumber(environment.vte_version) >= 6800;
  caps.answers_queries = !plain_screen && term != "dumb" && !term.empty();
  return caps;
}

TerminalEnvironment EnvironmentOfProcess() {
  TerminalEnvironment environment;
  environment.term = Env("TERM");
  environment.colorterm = Env("COLORTERM");
  environment.term_program = Env("TERM_PROGRAM");
  environment.vte_version = Env("VTE_VERSION");
  environment.in_tmux = !Env("TMUX").empty();
  environment.in_kitty = !Env("KITTY_WINDOW_ID").empty();
  return environment;
}

}  // namespace pc
