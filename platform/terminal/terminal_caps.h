// What the user's terminal can do, as far as drawing the PC screen needs it:
// a table of terminal kinds, refined by the terminfo entry, COLORTERM and the
// terminal's own answer to the version query.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/output_charset.h"

namespace pc {

// Ansi8: eight colours, the bright foregrounds as bold.
enum class ColourDepth : std::uint8_t { Ansi8, Ansi16, Palette256, TrueColour };
enum class BlinkBy : std::uint8_t { Terminal, Renderer };  // SGR 5, or we blink the cells ourselves
enum class CursorStyle : std::uint8_t { Decscusr, LinuxConsole };

struct TerminalCaps {
  ColourDepth colour = ColourDepth::Palette256;
  BlinkBy blink = BlinkBy::Terminal;
  CursorStyle cursor = CursorStyle::Decscusr;
  bool erase_keeps_colour = false;   // erase and scroll fill with the current background
  bool synchronized_update = false;  // mode 2026
  bool linux_console = false;
  // The Linux console is switched to UTF-8 for the program; in a locale of
  // another character set it goes back to its 8-bit mode at the end.
  bool console_back_to_8bit = false;
  bool answers_queries = true;  // safe to send mode, keyboard and version queries
  const OutputCharset* charset = &OutputCharset::Utf8();         // what the glyphs go out in
  const OutputCharset* locale_charset = &OutputCharset::Utf8();  // what typed bytes come in
  int columns = 80;
  int rows = 25;
};

// The environment variables that tell what terminal we are in, and what
// the terminfo entry of TERM says about colour.
struct TerminalEnvironment {
  std::string_view term;
  std::string_view colorterm;
  std::string_view term_program;
  std::string_view vte_version;
  bool in_tmux = false;
  bool in_kitty = false;
  int terminfo_colours = 0;      // the entry's colors; 0 when there is no entry
  bool terminfo_direct = false;  // the entry has RGB or Tc: 24-bit colour
  const OutputCharset* charset = &OutputCharset::Utf8();  // the locale's character set
  // What the first frame goes without, read once it is out: TERM's terminfo
  // entry, where the name does not settle the colours; and the locale
  // itself, where its name says UTF-8 (only loading it tells that it is
  // installed).
  bool terminfo_unread = false;
  std::string_view locale_unloaded;
  // The locale named is not installed: its characters are the C locale's.
  std::string_view locale_missing;
};

// The capabilities a terminal of this environment is known to have.
TerminalCaps CapsFor(const TerminalEnvironment& environment);

// The capabilities once the terminal has named itself in answer to the
// version query (XTVERSION, "XTerm(379)", "kitty(0.26.5)"): those of its
// kind where the table knows the name, else caps unchanged.
TerminalCaps CapsAfterVersion(const TerminalCaps& caps, std::string_view version);

// The query that asks the terminal for its name and version.
constexpr std::string_view VersionQuery = "\x1b[>0q";

// The environment of this process as the first frame needs it: the
// variables, and the locale's character set where its name does not tell
// it. TERM's entry and a UTF-8 locale are left to ReadTheRest.
TerminalEnvironment EnvironmentOfProcess();

// Reads what EnvironmentOfProcess left: true if anything was.
bool ReadTheRest(TerminalEnvironment& environment);

// The capabilities once the rest of the environment is read: its colours
// and character sets, the rest of caps (what the terminal's answers and
// size set) as they are.
TerminalCaps CapsAfterReading(const TerminalCaps& caps, const TerminalEnvironment& environment);

}  // namespace pc
