#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/terminfo_colours.h"

namespace pc {
namespace {

constexpr auto C8 = ColourDepth::Ansi8, C16 = ColourDepth::Ansi16, C256 = ColourDepth::Palette256,
               C24 = ColourDepth::TrueColour;
constexpr auto T = BlinkBy::Terminal, R = BlinkBy::Renderer;

struct Expected {
  ColourDepth colour;
  BlinkBy blink;
  bool erase_keeps_colour;
  bool synchronized_update;
  bool answers_queries;
};

std::string Describe(const TerminalCaps& caps) {
  return "colour " + std::to_string(static_cast<int>(caps.colour)) + " blink " +
         std::to_string(static_cast<int>(caps.blink)) + " erase " +
         std::to_string(caps.erase_keeps_colour) + " sync " +
         std::to_string(caps.synchronized_update) + " queries " +
         std::to_string(caps.answers_queries);
}

std::string Describe(const Expected& caps) {
  TerminalCaps as_caps;
  as_caps.colour = caps.colour;
  as_caps.blink = caps.blink;
  as_caps.erase_keeps_colour = caps.erase_keeps_colour;
  as_caps.synchronized_update = caps.synchronized_update;
  as_caps.answers_queries = caps.answers_queries;
  return Describe(as_caps);
}

// The environment of a terminal: TERM and what its terminfo entry on Debian
// says (0 colours: no entry), then the variables that refine it.
TerminalEnvironment Terminal(std::string_view term, int colours, bool direct = false) {
  TerminalEnvironment environment;
  environment.term = term;
  environment.terminfo_colours = colours;
  environment.terminfo_direct = direct;
  return environment;
}

TerminalEnvironment With(TerminalEnvironment environment, void (*change)(TerminalEnvironment&)) {
  change(environment);
  return environment;
}

TEST(TerminalCaps, EachTerminalKindGetsItsCapabilities) {
  const struct {
    const char* name;
    TerminalEnvironment environment;
    Expected caps;
  } rows[] = {
      // name                 environment                       colour blink erase sync queries
      {"xterm", Terminal("xterm", 8), {C8, T, true, false, true}},
      {"xterm-color", Terminal("xterm-color", 8), {C8, T, true, false, true}},
      {"xterm-8color, no entry", Terminal("xterm-8color", 0), {C8, T, true, false, true}},
      {"xterm-16color", Terminal("xterm-16color", 16), {C16, T, true, false, true}},
      {"xterm-256color", Terminal("xterm-256color", 256), {C256, T, true, false, true}},
      {"xterm-direct", Terminal("xterm-direct", 0x1000000, true), {C24, T, true, false, true}},
      {"xterm-256color, COLORTERM=truecolor",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.colorterm = "truecolor"; }),
       {C24, T, true, false, true}},
      {"xterm-16color, COLORTERM=24bit",
       With(Terminal("xterm-16color", 16), [](auto& e) { e.colorterm = "24bit"; }),
       {C24, T, true, false, true}},
      {"VTE 0.35.99: 256 colours",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.vte_version = "3599"; }),
       {C256, T, true, false, true}},
      {"VTE 0.36: 24-bit colour",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.vte_version = "3600"; }),
       {C24, T, true, false, true}},
      {"VTE 0.68: synchronized updates",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.vte_version = "6800"; }),
       {C24, T, true, true, true}},
      {"kitty", Terminal("xterm-kitty", 256, true), {C24, R, true, true, true}},
      {"kitty, no entry", Terminal("xterm-kitty", 0), {C24, R, true, true, true}},
      {"kitty under another TERM",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.in_kitty = true; }),
       {C24, R, true, true, true}},
      {"alacritty", Terminal("alacritty", 256), {C24, R, true, true, true}},
      {"foot", Terminal("foot", 256, true), {C24, T, true, true, true}},
      {"WezTerm",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.term_program = "WezTerm"; }),
       {C24, T, true, true, true}},
      {"screen", Terminal("screen", 8), {C8, T, false, false, false}},
      {"screen-16color", Terminal("screen-16color", 16), {C16, T, false, false, false}},
      {"screen-256color", Terminal("screen-256color", 256), {C256, T, false, false, false}},
      {"tmux as screen-256color",
       With(Terminal("screen-256color", 256), [](auto& e) { e.in_tmux = true; }),
       {C256, T, true, false, true}},
      {"kitty's variable inside tmux",
       With(Terminal("tmux-256color", 256),
            [](auto& e) {
              e.in_tmux = true;
              e.in_kitty = true;
            }),
       {C256, T, true, false, true}},
      {"tmux-256color", Terminal("tmux-256color", 256), {C256, T, true, false, true}},
      {"rxvt", Terminal("rxvt", 8), {C8, T, true, false, true}},
      {"rxvt-unicode-256color",
       Terminal("rxvt-unicode-256color", 256),
       {C256, T, true, false, true}},
      {"dumb", Terminal("dumb", 0), {C8, T, false, false, false}},
      {"no TERM", Terminal("", 0), {C16, T, false, false, false}},
      {"unknown", Terminal("frobterm", 0), {C16, T, false, false, true}},
  };
  for (const auto& row : rows) {
    const TerminalCaps caps = CapsFor(row.environment);
    EXPECT_EQ(Describe(caps), Describe(row.caps)) << row.name;
    EXPECT_FALSE(caps.linux_console) << row.name;
    EXPECT_EQ(caps.cursor, CursorStyle::Decscusr) << row.name;
  }
}

TEST(TerminalCaps, TheLinuxConsoleIsEightColoursThatEraseInColourAndAnswerNothing) {
  for (const char* term : {"linux", "linux-16color"}) {
    const TerminalCaps caps = CapsFor(Terminal(term, 8));
    EXPECT_TRUE(caps.linux_console) << term;
    EXPECT_EQ(caps.colour, C8) << term;
    EXPECT_EQ(caps.cursor, CursorStyle::LinuxConsole) << term;
    EXPECT_TRUE(caps.erase_keeps_colour) << term;
    EXPECT_FALSE(caps.answers_queries) << term;
  }
  // Switched to UTF-8 for the program; back to 8 bits at the end only in a
  // locale that is not UTF-8 (one named for UTF-8 but missing stays UTF-8).
  const struct {
    const char* codeset;
    const char* missing;
    bool back_to_8bit;
  } locales[] = {{"UTF-8", "", false},
                 {"ANSI_X3.4-1968", "", true},
                 {"ISO-8859-1", "", true},
                 {"ANSI_X3.4-1968", "xx_YY.UTF-8", false},
                 {"ANSI_X3.4-1968", "xx_YY.ISO-8859-1", true}};
  for (const auto& row : locales) {
    TerminalEnvironment environment = Terminal("linux", 8);
    environment.charset = &OutputCharset::For(row.codeset);
    environment.locale_missing = row.missing;
    const TerminalCaps caps = CapsFor(environment);
    EXPECT_EQ(caps.console_back_to_8bit, row.back_to_8bit) << row.codeset << " " << row.missing;
    EXPECT_TRUE(caps.charset->IsUtf8()) << row.codeset;
    EXPECT_EQ(caps.locale_charset, environment.charset) << row.codeset;
  }
}

TEST(TerminalCaps, TheVersionAnswerTurnsTheGuessIntoTheTerminalsOwnKind) {
  const struct {
    const char* name;
    TerminalEnvironment environment;
    const char* version;
    Expected caps;
  } rows[] = {
      {"xterm keeps TERM's 8 colours",
       Terminal("xterm", 8),
       "XTerm(379)",
       {C8, T, true, false, true}},
      {"xterm keeps TERM's 16 colours",
       Terminal("xterm-16color", 16),
       "XTerm(379)",
       {C16, T, true, false, true}},
      {"kitty over ssh as xterm-256color",
       Terminal("xterm-256color", 256),
       "kitty(0.26.5)",
       {C24, R, true, true, true}},
      {"foot as xterm-256color",
       Terminal("xterm-256color", 256),
       "foot(1.13.1)",
       {C24, T, true, true, true}},
      {"tmux as screen",
       Terminal("screen-256color", 256),
       "tmux 3.3a",
       {C256, T, true, false, true}},
      {"a name the table lacks",
       Terminal("xterm-16color", 16),
       "Frob(1)",
       {C16, T, true, false, true}},
      {"24-bit stays",
       With(Terminal("xterm-256color", 256), [](auto& e) { e.colorterm = "24bit"; }),
       "XTerm(379)",
       {C24, T, true, false, true}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Describe(CapsAfterVersion(CapsFor(row.environment), row.version)), Describe(row.caps))
        << row.name;
  }
}

// The terminfo database as Debian ships it (ncurses-base and ncurses-term).
TEST(TerminalCaps, ColoursComeFromTheTerminfoEntry) {
  const struct {
    const char* term;
    int colours;
    bool direct;
  } rows[] = {{"xterm", 8, false},
              {"xterm-16color", 16, false},
              {"xterm-256color", 256, false},
              {"screen-16color", 16, false},
              {"rxvt", 8, false},
              {"xterm-direct", 0x1000000, true}};
  for (const auto& row : rows) {
    const std::optional<TerminfoColours> entry = ReadTerminfoColours(row.term);
    ASSERT_TRUE(entry.has_value()) << row.term;
    EXPECT_EQ(entry->colours, row.colours) << row.term;
    EXPECT_EQ(entry->direct, row.direct) << row.term;
  }
  EXPECT_FALSE(ReadTerminfoColours("no-such-terminal").has_value());
  EXPECT_FALSE(ReadTerminfoColours("").has_value());

  setenv("TERM", "xterm-16color", 1);
  unsetenv("COLORTERM");
  unsetenv("VTE_VERSION");
  unsetenv("KITTY_WINDOW_ID");
  unsetenv("TERM_PROGRAM");
  EXPECT_EQ(CapsFor(EnvironmentOfProcess()).colour, C16);
}

// The first frame goes out before TERM's entry is read, in colours guessed
// from the name; the entry read after it has the last word. For the
// commonest names the guess is the entry's, so their screen is drawn once.
TEST(TerminalCaps, TheFirstFramesGuessIsTheEntrysForTheCommonestNames) {
  const struct {
    const char* term;
    bool unread;  // the name leaves the entry to be read
    ColourDepth guess;
    ColourDepth after;
  } rows[] = {{"xterm", true, C8, C8},
              {"xterm-color", true, C8, C8},
              {"rxvt", true, C8, C8},
              {"screen", true, C8, C8},
              {"tmux", true, C8, C8},
              {"xterm-16color", true, C16, C16},
              {"rxvt-unicode", true, C256, C256},
              {"putty", true, C16, C8},
              {"xterm-256color", false, C256, C256},
              {"xterm-kitty", false, C24, C24}};
  unsetenv("COLORTERM");
  unsetenv("VTE_VERSION");
  unsetenv("KITTY_WINDOW_ID");
  unsetenv("TERM_PROGRAM");
  unsetenv("TMUX");
  setenv("LC_ALL", "C", 1);
  for (const auto& row : rows) {
    setenv("TERM", row.term, 1);
    TerminalEnvironment environment = EnvironmentOfProcess();
    EXPECT_EQ(environment.terminfo_unread, row.unread) << row.term;
    const TerminalCaps first = CapsFor(environment);
    EXPECT_EQ(first.colour, row.guess) << row.term;
    EXPECT_EQ(ReadTheRest(environment), row.unread) << row.term;
    EXPECT_FALSE(ReadTheRest(environment)) << row.term << ": read once";
    EXPECT_EQ(CapsAfterReading(first, environment).colour, row.after) << row.term;
  }
  unsetenv("LC_ALL");
}

// The locale whose name says UTF-8 is loaded after the first frame: not
// installed, its characters are the C locale's. Other names are loaded
// before it; C needs no loading.
TEST(TerminalCaps, TheLocaleIsLoadedWhereItsNameIsNotTheLastWord) {
  const struct {
    const char* locale;
    bool first_utf8;      // the first frame's character set
    bool unloaded;        // left to be loaded after it
    const char* codeset;  // once all is read
    bool missing;
  } rows[] = {{"C.UTF-8", true, true, "UTF-8", false},
              {"xx_YY.UTF-8", true, true, "ANSI_X3.4-1968", true},
              {"xx_YY.ISO-8859-1", false, false, "ANSI_X3.4-1968", true},
              {"C", false, false, "ANSI_X3.4-1968", false}};
  setenv("TERM", "xterm-256color", 1);
  for (const auto& row : rows) {
    setenv("LC_ALL", row.locale, 1);
    TerminalEnvironment environment = EnvironmentOfProcess();
    const TerminalCaps first = CapsFor(environment);
    EXPECT_EQ(first.charset->IsUtf8(), row.first_utf8) << row.locale;
    EXPECT_EQ(environment.locale_unloaded.empty(), !row.unloaded) << row.locale;
    EXPECT_EQ(ReadTheRest(environment), row.unloaded) << row.locale;
    const TerminalCaps read = CapsAfterReading(first, environment);
    EXPECT_EQ(read.charset->Codeset(), row.codeset) << row.locale;
    EXPECT_EQ(read.locale_charset->Codeset(), row.codeset) << row.locale;
    EXPECT_EQ(environment.locale_missing, row.missing ? row.locale : "") << row.locale;
  }
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace pc
