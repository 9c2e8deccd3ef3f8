// The terminal back end for real: the probe program in a pseudo-terminal,
// its output fed to a terminal emulator, what that shows compared cell by
// cell with the PC's video memory, and the terminal's modes checked after
// every way out.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/palette.h"
#include "platform/video.h"
#include "tests/support/pty_program.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using terminal_test::EmulatedTerminal;
using terminal_test::ShownCell;
using testing_support::CalledAt;
using testing_support::PtyProgram;
using testing_support::PtyProgramStart;
using Clock = std::chrono::steady_clock;

struct Report {
  std::vector<std::uint8_t> cells;
  pc::HardwareCursor cursor;
  int mode = 3;
  std::string note;
  std::string keys;
};

Report ReadReport(const std::string& path) {
  Report report;
  std::ifstream file(path, std::ios::binary);
  report.cells.resize(pc::ShownBytes);
  file.read(reinterpret_cast<char*>(report.cells.data()),
            static_cast<std::streamsize>(pc::ShownBytes));
  int visible = 0, shape = 0;
  file >> report.mode >> report.cursor.row >> report.cursor.column >> visible >> shape;
  report.cursor.visible = visible != 0;
  report.cursor.shape = static_cast<pc::CursorShape>(shape);
  file.ignore(1);
  std::getline(file, report.note);
  std::getline(file, report.keys);
  return report;
}

// The probe with its scenario (or zolty or tormex, by those names) on a
// terminal of this name and size, in this locale; the probe's report is
// the file "report" in the run's folder.
PtyProgramStart ProbeStart(const std::string& scenario, const std::string& term,
                           const std::string& locale, int rows = 25, int columns = 80,
                           std::optional<pc::ColourDepth> depth = std::nullopt) {
  PtyProgramStart start;
  if (scenario == "zolty" || scenario == "tormex") {
    start.command = {scenario == "zolty" ? ZOLTY_PATH : TORMEX_PATH};
  } else {
    start.command = {PROBE_PATH, scenario, "report"};
  }
  start.environment = {{"TERM", term}, {"LC_ALL", locale}};
  // The ISO-8859-1 locale is built for the tests, into the build folder.
  if (locale.find("ISO-8859-1") != std::string::npos) {
    start.environment.emplace_back("LOCPATH", TEST_LOCALE_DIR);
  }
  start.rows = rows;
  start.columns = columns;
  start.depth = depth             ? *depth
                : term == "linux" ? pc::ColourDepth::Ansi8
                                  : pc::ColourDepth::Palette256;
  return start;
}

std::string ReportPath(const PtyProgram& run) {
  return run.Folder() + "/report";
}

Report TakeReport(const PtyProgram& run) {
  return ReadReport(ReportPath(run));
}

// Pumps until the screen shows what the report says.
void PumpUntilShown(PtyProgram& run, const Report& expected, CalledAt caller = {}) {
  run.PumpUntilShown(expected.cells, expected.cursor, expected.mode == 7, caller);
}

// Is the program stopped (by job control)?
bool Stopped(const PtyProgram& run) {
  std::ifstream stat("/proc/" + std::to_string(run.pid()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T';
}

// Answers the version query, once it comes, as a terminal of this name would.
void AnswerVersionAs(PtyProgram& run, const std::string& name, CalledAt caller = {}) {
  run.Pump(
      10000, [&] { return run.received().find("\x1b[>0q") != std::string::npos; }, caller);
  run.Send("\x1bP>|" + name + "\x1b\\");
}

// The report a draw scenario will write: every code in every attribute,
// the cursor at row 13, column 41.
Report DrawnScreen() {
  Report report;
  report.cells.resize(pc::ShownBytes);
  for (int index = 0; index < pc::ScreenColumns * pc::ScreenRows; ++index) {
    report.cells[2 * index] = static_cast<std::uint8_t>(index);
    report.cells[2 * index + 1] = static_cast<std::uint8_t>(index * 7 / 5);
  }
  report.cursor = {12, 40, true, pc::CursorShape::HalfBlock};
  return report;
}

void ExpectHandedBack(PtyProgram& run, const char* how) {
  EXPECT_TRUE(run.ModesAsBefore()) << how << ": terminal modes not restored";
  EXPECT_TRUE(run.terminal().CursorVisible()) << how << ": cursor left hidden";
  EXPECT_TRUE(run.terminal().PenIsDefault()) << how << ": colours not reset";
}

std::size_t Count(const std::string& bytes, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// What the program left set of the modes the emulator does not keep: the
// kitty keyboard modes still pushed.
int KittyPushesLeft(const std::string& received) {
  return static_cast<int>(Count(received, "\x1b[>13u")) -
         static_cast<int>(Count(received, "\x1b[<u"));
}
void ExpectAllHandedBack(PtyProgram& run, const std::string& how) {
  ExpectHandedBack(run, how.c_str());
  EXPECT_EQ(KittyPushesLeft(run.received()), 0) << how << ": keyboard mode left pushed";
  EXPECT_FALSE(run.PasteLeftOn()) << how << ": paste mode left on";
}

// Starts the wait scenario on a terminal that speaks the kitty keyboard
// protocol, and pumps until its screen is up and the keyboard mode pushed.
void StartWithKittyKeyboard(PtyProgram& run) {
  PumpUntilShown(run, DrawnScreen());
  run.Send("\x1b[?0u");
  run.Pump(10000, [&] { return KittyPushesLeft(run.received()) == 1; });
  ASSERT_EQ(KittyPushesLeft(run.received()), 1);
  run.PumpUntilQuiet();
}

void WaitUntilStopped(PtyProgram& run) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until && !Stopped(run)) run.Pump(10);
  ASSERT_TRUE(Stopped(run));
  run.PumpUntilQuiet();
}

// What a terminal of fewer glyphs than code page 437 shows for the line and
// shade characters: the single-line shape in the DEC special graphics set.
char32_t DrawingShape(char32_t glyph) {
  const struct {
    std::u32string_view glyphs;
    char32_t shape;
  } shapes[] = {{U"─═", U'─'},
                {U"│║", U'│'},
                {U"┌╔╒╓", U'┌'},
                {U"┐╗╕╖", U'┐'},
                {U"└╚╘╙", U'└'},
                {U"┘╝╛╜", U'┘'},
                {U"├╠╞╟", U'├'},
                {U"┤╣╡╢", U'┤'},
                {U"┬╦╤╥", U'┬'},
                {U"┴╩╧╨", U'┴'},
                {U"┼╬╪╫", U'┼'},
                {U"░▒▓", U'▒'},
                {U"♦", U'◆'},
                // as libvterm draws the DEC set's y, z and ~
                {U"≤", U'⩽'},
                {U"≥", U'⩾'},
                {U"∙", U'·'},
                {U"\u00A0", U' '}};
  for (const auto& entry : shapes) {
    if (entry.glyphs.find(glyph) != std::u32string_view::npos) return entry.shape;
  }
  return 0;  // the glyph itself or an ASCII shape
}

// A terminal in the C locale: ASCII, and the DEC graphics.
char32_t AsciiTerminalShape(std::uint8_t code) {
  const char32_t glyph = pc::Cp437ToUnicode(code);
  if (glyph >= U' ' && glyph < 0x7F) return glyph;
  return DrawingShape(glyph);
}

// A terminal in an ISO-8859-1 locale: every glyph of that set as itself.
char32_t Latin1TerminalShape(std::uint8_t code) {
  const char32_t glyph = pc::Cp437ToUnicode(code);
  if ((glyph >= U' ' && glyph < 0x7F) || (glyph >= 0xA0 && glyph <= 0xFF)) return glyph;
  return DrawingShape(glyph);
}

TEST(TerminalPty, ShowsTheScreenExactlyUnderEachTerminalAndLocale) {
  const struct {
    const char* term;
    const char* locale;
    EmulatedTerminal::GlyphShape shape;  // null: UTF-8, every glyph exactly
    unsigned char highest_byte;          // the highest byte the terminal may get
    bool c1_allowed;                     // bytes 80h-9Fh may come
  } rows[] = {
      {"xterm-256color", "C.UTF-8", nullptr, 0xFF, true},
      {"xterm-256color", "C", AsciiTerminalShape, 0x7F, false},
      {"xterm-256color", "en_US.ISO-8859-1", Latin1TerminalShape, 0xFF, false},
      {"linux", "C.UTF-8", nullptr, 0xFF, true},
      // The console is switched to UTF-8 whatever the locale, and back at the end.
      {"linux", "C", nullptr, 0xFF, true},
  };
  for (const auto& row : rows) {
    const std::string name = std::string(row.term) + " " + row.locale;
    PtyProgram run(ProbeStart("draw", row.term, row.locale));
    run.terminal().SetEightBit(row.shape != nullptr);
    const Report expected = DrawnScreen();
    run.Pump(10000, [&] {
      return run.terminal().DifferenceFrom(expected.cells, expected.cursor, false, row.shape) == "";
    });
    EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor, false, row.shape), "")
        << name;
    run.Send("\x1b");
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    const Report report = TakeReport(run);
    EXPECT_EQ(report.note, "end") << name;
    EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor, false, row.shape), "")
        << name;
    for (const char byte : run.received()) {
      const auto value = static_cast<unsigned char>(byte);
      ASSERT_LE(value, row.highest_byte) << name;
      ASSERT_TRUE(row.c1_allowed || value < 0x80 || value >= 0xA0) << name << ": C1 byte";
    }
    ExpectHandedBack(run, name.c_str());
    EXPECT_EQ(run.terminal().CursorRow(), 12) << name;
    EXPECT_EQ(run.terminal().CursorColumn(), 40) << name;
  }
}

// A locale that is named but not installed (setlocale refuses it) is the C
// locale: the screen ends up in ASCII and the DEC graphics, whatever the
// name promised, and once the terminal is handed back one line says so.
TEST(TerminalPty, ALocaleThatIsNotInstalledIsTheCLocaleAndIsNamedAtTheEnd) {
  const struct {
    const char* locale;
    EmulatedTerminal::GlyphShape shape;  // null: UTF-8, every glyph exactly
    bool missing;
  } rows[] = {{"xx_YY.UTF-8", AsciiTerminalShape, true},
              {"xx_YY.ISO-8859-1", AsciiTerminalShape, true},
              {"C.UTF-8", nullptr, false}};
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("draw", "xterm-256color", row.locale));
    const Report expected = DrawnScreen();
    run.Pump(10000, [&] {
      return run.terminal().DifferenceFrom(expected.cells, expected.cursor, false, row.shape) == "";
    });
    EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor, false, row.shape), "")
        << row.locale;
    run.Send("\x1b");
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << row.locale;
    EXPECT_EQ(WEXITSTATUS(status), 0) << row.locale;
    ExpectAllHandedBack(run, row.locale);
    const std::string said = std::string("terminal_probe: the locale ") + row.locale +
                             " is not installed; the C locale was used instead\r\n";
    if (row.missing) {
      EXPECT_TRUE(run.received().ends_with(said))
          << row.locale << ": " << run.received().substr(run.received().size() - 100);
      EXPECT_EQ(Count(run.received(), said), 1u) << row.locale;
    } else {
      EXPECT_EQ(run.received().find("is not installed"), std::string::npos) << row.locale;
    }
  }
}

// TERM's terminfo entry is read after the first frame, which goes out in
// the colours the name promises: the screen is drawn again only where the
// entry says otherwise (putty's entry has 8 colours, its name promises 16).
TEST(TerminalPty, TheEntryReadAfterTheFirstFrameRedrawsOnlyWhereItDiffers) {
  const struct {
    const char* term;
    std::size_t clears;  // full drawings of the screen
  } rows[] = {{"xterm", 1}, {"putty", 2}};
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("draw", row.term, "C.UTF-8", 25, 80, pc::ColourDepth::Ansi8));
    const Report expected = DrawnScreen();
    PumpUntilShown(run, expected);
    run.PumpUntilQuiet();
    EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "") << row.term;
    EXPECT_EQ(Count(run.received(), "\x1b[2J"), row.clears) << row.term;
    run.Send("\x1b");
    ASSERT_TRUE(WIFEXITED(run.WaitForExit())) << row.term;
  }
}

TEST(TerminalPty, KeysArriveAsPcKeystrokesAndEchoScrollsTheScreen) {
  PtyProgram run(ProbeStart("echo", "xterm-256color", "C.UTF-8"));
  run.PumpUntilStarted();
  // Keys, a cursor key, an e acute, a paste, then enough lines to scroll.
  run.Send("a*\x1b[A\xc3\xa9\x03");
  run.Pump(100);
  run.Send("\x1b[200~x\ry\x1b[201~");
  run.Pump(100);
  for (int i = 0; i < 26; ++i) run.Send("z");
  run.Pump(200);
  run.Send("\x1b");  // alone: Esc once the wait for more is over
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Report report = TakeReport(run);
  std::string expected_keys = "61/1E 2A/09 00/48 82/00 03/2E 78/2D 0D/1C 79/15";
  for (int i = 0; i < 26; ++i) expected_keys += " 7A/2C";
  expected_keys += " 1B/01";
  EXPECT_EQ(report.keys, expected_keys);
  EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor), "");
  ExpectHandedBack(run, "echo");
}

TEST(TerminalPty, KittyKeyboardIsTurnedOnWhenOfferedAndOffAtTheEnd) {
  PtyProgram run(ProbeStart("echo", "xterm-256color", "C.UTF-8"));
  run.PumpUntilStarted();
  run.Send("\x1b[?0u");  // the answer of a terminal that speaks the protocol
  run.Pump(10000, [&] { return run.received().find("\x1b[>13u") != std::string::npos; });
  EXPECT_NE(run.received().find("\x1b[>13u"), std::string::npos);
  run.Send("\x1b[57441u\x1b[97:65;2u\x1b[27u");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(TakeReport(run).keys, "41/1E 1B/01");
  const std::size_t pop = run.received().rfind("\x1b[<u");
  ASSERT_NE(pop, std::string::npos);
  EXPECT_GT(pop, run.received().find("\x1b[>13u"));
  ExpectHandedBack(run, "kitty");
}

// A terminal that answers the start-up queries at once, and keys typed at
// once, while the program is still busy before its first frame: the bytes
// wait, undecoded, so the input decoder's set-up (the library is opened
// then) comes after the first frame; no key is lost, and none waits for a
// later one to reach the PC.
TEST(TerminalPty, InputBeforeTheFirstFrameIsDecodedAfterIt) {
  PtyProgram run(ProbeStart("slow_start", "xterm-256color", "C.UTF-8"));
  AnswerVersionAs(run, "XTerm(379)");
  run.PumpUntilStarted();
  run.Send("\x1b[?2026;2$y\x1b[?0ua*");
  const std::string signal = ReportPath(run);
  std::ofstream(signal + ".go").put('\n');
  run.Pump(10000, [&] { return std::ifstream(signal + ".pumped").good(); });
  std::ifstream maps("/proc/" + std::to_string(run.pid()) + "/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
  ASSERT_NE(mapped.find("terminal_probe"), std::string::npos);
  EXPECT_EQ(mapped.find("libtermpaint"), std::string::npos);
  std::ofstream(signal + ".draw").put('\n');
  run.Pump(10000, [&] { return run.terminal().RowText(1).starts_with("2A/09"); });
  EXPECT_TRUE(run.terminal().RowText(0).starts_with("61/1E")) << run.terminal().RowText(0);
  EXPECT_TRUE(run.terminal().RowText(1).starts_with("2A/09")) << run.terminal().RowText(1);
  run.Send("\x1b");
  const int status = run.WaitForExit();
  for (const char* end : {".go", ".pumped", ".draw"}) std::remove((signal + end).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(TakeReport(run).keys, "61/1E 2A/09 1B/01");
  EXPECT_NE(run.received().find("\x1b[>13u"), std::string::npos);  // the kitty answer was heard
  ExpectHandedBack(run, "slow start");
}

// foot as TERM=xterm-256color (over ssh, say): once it has named itself the
// screen is drawn (again, if its answer came after the first frame) in its
// 24-bit colours.
TEST(TerminalPty, ATerminalThatNamesItselfIsDrawnInItsOwnColours) {
  PtyProgram run(
      ProbeStart("draw", "xterm-256color", "C.UTF-8", 25, 80, pc::ColourDepth::TrueColour));
  AnswerVersionAs(run, "foot(1.13.1)");
  const Report expected = DrawnScreen();
  PumpUntilShown(run, expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  EXPECT_NE(run.received().find("38;2;"), std::string::npos);
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

TEST(TerminalPty, StartAndHandBackSequencesOfEachTerminalKind) {
  const std::string paste_on = "\x1b[?2004h", paste_off = "\x1b[?2004l";
  const std::string queries = "\x1b[?2026$p\x1b[?u", version = "\x1b[>0q";
  const std::string console_utf8 = "\x1b%G", console_8bit = "\x1b%@";
  const std::string shown = "\x1b[?25h", reset = "\x1b[0m";
  const struct {
    const char* term;
    const char* locale;
    std::vector<std::string> start_has, start_lacks, end_has, end_lacks;
  } rows[] = {
      {"xterm-256color",
       "C.UTF-8",
       {paste_on, queries, version},
       {console_utf8, paste_off},
       {paste_off, shown, reset, "\x1b[0 q"},
       {paste_on, console_8bit}},
      {"xterm",
       "C",
       {paste_on, queries, version, "\x1b(0"},
       {console_utf8},
       {paste_off, shown, reset},
       {paste_on, console_8bit}},
      {"screen",
       "C.UTF-8",
       {paste_on},
       {queries, version, console_utf8},
       {paste_off, shown, reset, "\x1b[0 q"},
       {paste_on}},
      {"linux",
       "C.UTF-8",
       {console_utf8, paste_on},
       {queries, version},
       {paste_off, shown, reset, "\x1b[?0c"},
       {paste_on, console_8bit}},
      {"linux",
       "C",
       {console_utf8, paste_on},
       {queries, version},
       {paste_off, shown, reset, "\x1b[?0c", console_8bit},
       {paste_on}},
  };
  for (const auto& row : rows) {
    const std::string name = std::string(row.term) + " " + row.locale;
    PtyProgram run(ProbeStart("draw", row.term, row.locale));
    run.terminal().SetEightBit(std::string_view(row.locale) == "C" &&
                               std::string_view(row.term) != "linux");
    run.PumpUntilStarted();
    run.PumpUntilQuiet();
    const std::string start = run.received();
    run.received().clear();
    run.Send("\x1b");
    ASSERT_TRUE(WIFEXITED(run.WaitForExit())) << name;
    const std::string& end = run.received();
    for (const std::string& bytes : row.start_has) {
      EXPECT_NE(start.find(bytes), std::string::npos)
          << name << ": start lacks " << bytes.substr(1);
    }
    for (const std::string& bytes : row.start_lacks) {
      EXPECT_EQ(start.find(bytes), std::string::npos) << name << ": start has " << bytes.substr(1);
    }
    for (const std::string& bytes : row.end_has) {
      EXPECT_NE(end.find(bytes), std::string::npos) << name << ": end lacks " << bytes.substr(1);
    }
    for (const std::string& bytes : row.end_lacks) {
      EXPECT_EQ(end.find(bytes), std::string::npos) << name << ": end has " << bytes.substr(1);
    }
    const std::string all = start + end;
    const std::size_t graphics_on = all.rfind("\x1b(0");
    EXPECT_TRUE(graphics_on == std::string::npos || all.rfind("\x1b(B") > graphics_on)
        << name << ": left in the DEC graphics set";
    ExpectHandedBack(run, name.c_str());
  }
}

// A window larger than the PC's screen: the margin black while the program
// runs, the terminal's own background again once it has ended.
TEST(TerminalPty, TheMarginOfALargerWindowIsBlackUntilTheEnd) {
  for (const char* term : {"xterm-256color", "screen-256color"}) {  // erase in colour, and not
    PtyProgram run(ProbeStart("draw", term, "C.UTF-8", 30, 100));
    const Report expected = DrawnScreen();
    PumpUntilShown(run, expected);
    run.Pump(10000, [&] { return !run.terminal().Cell(29, 99).default_background; });
    for (const auto& [row, column] : {std::pair{0, 80}, {24, 99}, {25, 0}, {29, 99}}) {
      const terminal_test::ShownCell cell = run.terminal().Cell(row, column);
      EXPECT_FALSE(cell.default_background) << term << " row " << row << " column " << column;
      EXPECT_EQ(cell.background, static_cast<std::uint32_t>(pc::NearestPaletteIndex(0)))
          << term << " row " << row << " column " << column;
    }
    EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "") << term;
    run.Send("\x1b");
    ASSERT_TRUE(WIFEXITED(run.WaitForExit())) << term;
    for (const auto& [row, column] : {std::pair{0, 80}, {24, 99}, {25, 0}, {29, 99}}) {
      EXPECT_TRUE(run.terminal().Cell(row, column).default_background)
          << term << " row " << row << " column " << column << " after the end";
    }
    EXPECT_EQ(run.terminal().DifferenceFrom(TakeReport(run).cells, expected.cursor), "") << term;
    ExpectHandedBack(run, term);
  }
}

TEST(TerminalPty, AMonochromeScreenShowsExactlyWithItsUnderline) {
  PtyProgram run(ProbeStart("mono", "xterm-256color", "C.UTF-8"));
  run.PumpUntilStarted();
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
  const Report report = TakeReport(run);
  EXPECT_EQ(report.mode, 7);
  EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor, true), "");
  EXPECT_TRUE(run.terminal().Cell(3, 0).underline);
}

TEST(TerminalPty, ThreeBellsAreThreeBells) {
  PtyProgram run(ProbeStart("bells", "xterm-256color", "C.UTF-8"));
  run.Pump(10000, [&] { return run.terminal().Bells() >= 3; });
  EXPECT_EQ(run.terminal().Bells(), 3);
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

// A burst of bells never holds the end: a normal end rings at most a second's
// tail of them, a termination signal none of those still waiting.
TEST(TerminalPty, ABurstOfBellsNeverHoldsTheEnd) {
  const struct {
    const char* how;
    int most_bells_after;
  } rows[] = {{"Esc", 5}, {"SIGTERM", 1}};
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("bell_burst", "xterm-256color", "C.UTF-8"));
    run.Pump(10000, [&] { return run.terminal().Bells() >= 1; });
    const int before = run.terminal().Bells();
    ASSERT_GE(before, 1) << row.how;
    if (std::string_view(row.how) == "Esc") {
      run.Send("\x1b");
    } else {
      run.Signal(SIGTERM);
    }
    const int status = run.WaitForExit(60000);
    ASSERT_TRUE(WIFEXITED(status)) << row.how;
    // One more may have been on its way when the key or the signal came.
    EXPECT_LE(run.terminal().Bells() - before, row.most_bells_after) << row.how;
  }
}

TEST(TerminalPty, TerminationSignalsEndTheProgramAsItsEndWould) {
  const struct {
    int signal_number;
    int exit_code;
    const char* note;
  } rows[] = {{SIGTERM, 128 + SIGTERM, "shutdown"}, {SIGHUP, 128 + SIGHUP, "shutdown"},
              {SIGXCPU, 128 + SIGXCPU, "shutdown"}, {SIGUSR1, 128 + SIGUSR1, "shutdown"},
              {SIGALRM, 128 + SIGALRM, "shutdown"}, {SIGINT, 5, "break"}};
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("wait", "xterm-256color", "C.UTF-8"));
    PumpUntilShown(run, DrawnScreen());
    run.PumpUntilQuiet();
    run.received().clear();
    run.Signal(row.signal_number);
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << row.note;
    EXPECT_EQ(WEXITSTATUS(status), row.exit_code) << strsignal(row.signal_number);
    EXPECT_EQ(TakeReport(run).note, row.note) << strsignal(row.signal_number);
    ExpectAllHandedBack(run, strsignal(row.signal_number));
  }
}

TEST(TerminalPty, SuspendHandsTheTerminalBackAndResumeRepaints) {
  PtyProgram run(ProbeStart("wait", "xterm-256color", "C.UTF-8"));
  const Report expected = DrawnScreen();
  PumpUntilShown(run, expected);
  run.Signal(SIGTSTP);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until && !Stopped(run)) run.Pump(10);
  ASSERT_TRUE(Stopped(run));
  run.Pump(10000, [&] { return run.terminal().CursorVisible() && run.terminal().PenIsDefault(); });
  ExpectHandedBack(run, "while stopped");
  // Whatever the shell drew meanwhile is painted over.
  run.terminal().Feed("\x1b[H\x1b[2Jshell prompt$ ");
  // A key typed while stopped waits in the terminal's queue for the program.
  run.Send("q");
  run.Signal(SIGCONT);
  PumpUntilShown(run, expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  EXPECT_FALSE(run.ModesAsBefore()) << "raw mode not entered again";
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
  ExpectHandedBack(run, "after the end");
  EXPECT_EQ(TakeReport(run).keys, "71/10 1B/01") << "the key typed while stopped was lost";
}

TEST(TerminalPty, ACrashHandsTheTerminalBackAndDiesOfTheSignal) {
  const struct {
    const char* scenario;
    int signal_number;  // 0: an exit with status 3
  } rows[] = {{"crash", SIGSEGV}, {"abort", SIGABRT}, {"exit", 0}};
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart(row.scenario, "xterm-256color", "C.UTF-8"));
    PumpUntilShown(run, DrawnScreen());
    run.Send("x");
    const int status = run.WaitForExit();
    if (row.signal_number != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << row.scenario;
      EXPECT_EQ(WTERMSIG(status), row.signal_number) << row.scenario;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << row.scenario;
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_EQ(TakeReport(run).note, row.scenario);
    ExpectHandedBack(run, row.scenario);
  }
}

TEST(TerminalPty, AFailureInsideTheProgramHandsTheTerminalBackThenSaysWhat) {
  PtyProgram run(ProbeStart("throw", "xterm-256color", "C.UTF-8"));
  PumpUntilShown(run, DrawnScreen());
  run.Send("x");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ExpectHandedBack(run, "throw");
  const std::string message = "terminal_probe: the probe's disk controller is on fire\r\n";
  ASSERT_TRUE(run.received().ends_with(message))
      << run.received().substr(run.received().size() - 80);
}

// The input decoder's library is opened after the first frame; a broken one
// ends the program with the terminal handed back and one line saying why.
TEST(TerminalPty, AnInputDecoderThatCannotBeOpenedHandsTheTerminalBackThenSaysWhat) {
  char directory[] = "/tmp/terminal_probe_lib_XXXXXX";
  const std::string library_dir = mkdtemp(directory);
  const std::string library = library_dir + "/libtermpaint.so.0a";
  std::ofstream(library) << "not a library\n";
  int status = 0;
  std::string received;
  {
    PtyProgramStart start = ProbeStart("draw", "xterm-256color", "C.UTF-8");
    start.environment.emplace_back("LD_LIBRARY_PATH", library_dir);
    PtyProgram run(start);
    status = run.WaitForExit();
    ExpectHandedBack(run, "no input decoder");
    received = run.received();
  }
  std::remove(library.c_str());
  std::remove(library_dir.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // After the hand-back: the library named, the loader's reason, one line.
  const std::string said = "terminal_probe: cannot read the keyboard: " + library + ": ";
  const std::size_t at = received.rfind(said);
  ASSERT_NE(at, std::string::npos) << received.substr(received.size() - 120);
  // Before the line: the PC's screen, as the hand-back leaves it.
  EmulatedTerminal before(pc::ScreenRows, pc::ScreenColumns, pc::ColourDepth::Palette256);
  before.Feed(std::string_view(received).substr(0, at));
  const Report drawn = DrawnScreen();
  EXPECT_EQ(before.DifferenceFrom(drawn.cells, drawn.cursor), "");
  const std::string line = received.substr(at);
  EXPECT_EQ(line.find("\r\n"), line.size() - 2) << line;
  EXPECT_GT(line.size(), said.size() + 2) << line;
}

// Every way out, on a terminal with the kitty keyboard protocol: the
// terminal's modes, cursor, colours, keyboard mode and paste mode as found.
TEST(TerminalPty, EveryExitPathUndoesExactlyWhatWasSet) {
  const struct {
    const char* how;
    std::function<void(PtyProgram&)> act;
    int exit_code;  // < 0: death by that signal
  } rows[] = {
      {"Esc", [](PtyProgram& run) { run.Send("\x1b"); }, 0},
      {"SIGTERM", [](PtyProgram& run) { run.Signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP with the terminal still there", [](PtyProgram& run) { run.Signal(SIGHUP); },
       128 + SIGHUP},
      {"SIGINT (Ctrl-Break)", [](PtyProgram& run) { run.Signal(SIGINT); }, 5},
      {"three SIGCONTs, then Esc",
       [](PtyProgram& run) {
         for (int i = 0; i < 3; ++i) {
           run.Signal(SIGCONT);
           run.PumpUntilQuiet();
         }
         run.Send("\x1b");
       },
       0},
      {"SIGTSTP, SIGCONT, then Esc",
       [](PtyProgram& run) {
         run.Signal(SIGTSTP);
         WaitUntilStopped(run);
         EXPECT_EQ(KittyPushesLeft(run.received()), 0) << "popped at the stop";
         run.Signal(SIGCONT);
         run.Pump(10000, [&] { return KittyPushesLeft(run.received()) == 1; });
         PumpUntilShown(run, DrawnScreen());
         run.Send("\x1b");
       },
       0},
      {"SIGSTOP, SIGCONT, then Esc",
       [](PtyProgram& run) {
         run.Signal(SIGSTOP);
         WaitUntilStopped(run);
         run.Signal(SIGCONT);
         run.PumpUntilQuiet();
         run.Send("\x1b");
       },
       0},
      {"SIGTSTP, then SIGTERM and SIGCONT",
       [](PtyProgram& run) {
         run.Signal(SIGTSTP);
         WaitUntilStopped(run);
         run.Signal(SIGTERM);
         run.Signal(SIGCONT);
       },
       128 + SIGTERM},
  };
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("wait", "xterm-256color", "C.UTF-8"));
    StartWithKittyKeyboard(run);
    row.act(run);
    const int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << row.how;
    EXPECT_EQ(WEXITSTATUS(status), row.exit_code) << row.how;
    ExpectAllHandedBack(run, row.how);
  }
}

// kill %1 of a job that the suspend key stopped: it is continued in the
// background with SIGTERM pending and ends there, without taking the
// terminal again (which would stop it once more) and without a byte to it.
TEST(TerminalPty, ATerminationPendingWhileStoppedEndsInTheBackground) {
  PtyProgramStart start = ProbeStart("wait", "xterm-256color", "C.UTF-8");
  start.job_shell = true;
  PtyProgram run(start);
  StartWithKittyKeyboard(run);
  run.Signal(SIGTSTP);
  WaitUntilStopped(run);
  ExpectAllHandedBack(run, "at the stop");
  run.received().clear();
  kill(run.leader(), SIGUSR2);
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << "still stopped, or killed";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(TakeReport(run).note, "shutdown");
  EXPECT_TRUE(run.ModesAsBefore()) << "raw mode set again from the background";
  EXPECT_EQ(run.received(), "") << "written to the terminal from the background";
}

// The terminal really gone: the hand-back is tried without blocking, and the
// program ends as at a hangup.
TEST(TerminalPty, ATerminalThatIsGoneEndsTheProgramAsAHangup) {
  PtyProgram run(ProbeStart("wait", "xterm-256color", "C.UTF-8"));
  StartWithKittyKeyboard(run);
  run.CloseTerminal();
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << "still running, or killed";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_EQ(TakeReport(run).note, "shutdown");
}

// Standard input from a terminal that goes away, standard output another
// terminal that stays: the program ends as at a hangup and hands standard
// output's terminal back. That terminal is asked nothing: its answers would
// go where nobody reads them, and its line discipline would echo them onto
// the screen (before the first frame or after it, as it happens).
TEST(TerminalPty, InputGoneWithOutputATerminalHandsOutputBack) {
  int input_master = -1, input_slave = -1;
  ASSERT_EQ(openpty(&input_master, &input_slave, nullptr, nullptr, nullptr), 0);
  PtyProgramStart start = ProbeStart("wait", "xterm-256color", "C.UTF-8");
  // Standard input from the other terminal (read and write, as a terminal
  // is opened), standard output this one.
  start.command.insert(start.command.begin(),
                       {"/bin/sh", "-c", "exec \"$@\" <>\"$0\"", ptsname(input_master)});
  PtyProgram run(start);
  close(input_slave);
  PumpUntilShown(run, DrawnScreen());
  run.PumpUntilQuiet();
  ASSERT_FALSE(run.terminal().CursorVisible() && run.terminal().PenIsDefault());
  close(input_master);  // the input's terminal is gone
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  ExpectAllHandedBack(run, "input gone");
  for (const std::string_view query : {"\x1b[?2026$p", "\x1b[?u", "\x1b[>0q"}) {
    EXPECT_EQ(run.received().find(query), std::string::npos) << "asked " << query.substr(1);
  }
  EXPECT_EQ(run.received().find("^["), std::string::npos) << "an answer echoed onto the screen";
}

// Does any of the terminal's rows hold the notice of a terminal too small?
bool ShowsNotice(const EmulatedTerminal& terminal, int rows, int columns) {
  for (int row = 0; row < rows; ++row) {
    const std::string text = terminal.RowText(row, columns);
    if (text.find("80x2") != std::string::npos || text.find("arger") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool AllBlank(const EmulatedTerminal& terminal, int rows, int columns) {
  for (int row = 0; row < rows; ++row) {
    if (terminal.RowText(row, columns) != std::string(static_cast<std::size_t>(columns), ' ')) {
      return false;
    }
  }
  return true;
}

// The characters of the keys a report lists ("61/1E 1B/01": "a\x1b").
std::string KeyCharacters(const std::string& keys) {
  std::string characters;
  std::istringstream list(keys);
  for (std::string key; list >> key;) {
    characters += static_cast<char>(std::stoi(key.substr(0, 2), nullptr, 16));
  }
  return characters;
}

// The PC's screen as a terminal one row short shows it from row top on.
Report Through(const Report& report, int top) {
  Report shown = report;
  std::copy(report.cells.begin() + top * pc::RowBytes, report.cells.end(), shown.cells.begin());
  shown.cursor.row -= top;
  return shown;
}

TEST(TerminalPty, ASmallTerminalShowsANoticeUntilItIsResized) {
  PtyProgram run(ProbeStart("draw", "xterm-256color", "C.UTF-8", 20, 60));
  run.Pump(10000, [&] { return ShowsNotice(run.terminal(), 20, 60); });
  EXPECT_NE(run.terminal().RowText(0, 60).find("80x24"), std::string::npos)
      << run.terminal().RowText(0, 60);
  EXPECT_NE((run.terminal().RowText(1, 60) + run.terminal().RowText(2, 60)).find("Ctrl+Alt+B"),
            std::string::npos)
      << "the notice says how to leave";
  run.Resize(25, 80);
  const Report expected = DrawnScreen();
  PumpUntilShown(run, expected);
  EXPECT_EQ(run.terminal().DifferenceFrom(expected.cells, expected.cursor), "");
  run.Send("\x1b");
  ASSERT_TRUE(WIFEXITED(run.WaitForExit()));
}

// At 80x24 the PC's screen shows through 24 rows: rows 1-24 while the
// cursor is above row 25, rows 2-25 once it is there; every key reaches the
// PC, and the end leaves the last screen as it showed.
TEST(TerminalPty, AWindowOneRowShortShowsTheScreenThroughTwentyFourRows) {
  PtyProgram run(ProbeStart("echo", "xterm-256color", "C.UTF-8", 24, 80));
  run.PumpUntilStarted();
  run.Send("a");
  run.Pump(10000, [&] { return run.terminal().RowText(0).starts_with("61/1E"); });
  EXPECT_TRUE(run.terminal().RowText(0).starts_with("61/1E")) << run.terminal().RowText(0);
  EXPECT_EQ(run.terminal().CursorRow(), 1);
  EXPECT_FALSE(ShowsNotice(run.terminal(), 24, 80));
  // 23 keys more, one line each: the cursor on row 25.
  const std::string keys = "bcdefghijklmnopqrstuvwx";
  run.Send(keys);
  run.Pump(10000, [&] { return run.terminal().RowText(22).starts_with("78/2D"); });
  EXPECT_TRUE(run.terminal().RowText(22).starts_with("78/2D")) << run.terminal().RowText(22);
  EXPECT_TRUE(run.terminal().RowText(0).starts_with("62/30")) << run.terminal().RowText(0);
  EXPECT_EQ(run.terminal().CursorRow(), 23);
  run.Send("\x1b");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Report report = TakeReport(run);
  EXPECT_EQ(KeyCharacters(report.keys), "a" + keys + "\x1b");
  const Report shown = Through(report, 1);
  EXPECT_EQ(run.terminal().DifferenceFrom(shown.cells, shown.cursor), "");
  EXPECT_FALSE(ShowsNotice(run.terminal(), 24, 80));
  ExpectHandedBack(run, "80x24");
}

// With the cursor hidden, the rows follow the latest change: down to row
// 25 when it lies there, back to row 1 when it lies there.
TEST(TerminalPty, AWindowOneRowShortFollowsTheLatestChange) {
  PtyProgram run(ProbeStart("status", "xterm-256color", "C.UTF-8", 24, 80));
  run.PumpUntilStarted();
  run.Send("a");  // on row 25
  run.Pump(10000, [&] { return run.terminal().RowText(23).starts_with("61/1E"); });
  EXPECT_TRUE(run.terminal().RowText(23).starts_with("61/1E")) << run.terminal().RowText(23);
  run.Send("1");  // on row 1
  run.Pump(10000, [&] { return run.terminal().RowText(0).starts_with("31/02"); });
  EXPECT_TRUE(run.terminal().RowText(0).starts_with("31/02")) << run.terminal().RowText(0);
  run.Send("\x1b");
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  Report report = TakeReport(run);
  report.cursor.visible = true;  // handed back, at the PC's cursor
  EXPECT_EQ(run.terminal().DifferenceFrom(report.cells, report.cursor), "");
  ExpectHandedBack(run, "status");
}

// Behind the notice nothing is typed: keys are dropped, time runs on, and
// the terminal's Ctrl-Break chord leaves as SIGINT would; the end clears
// the notice away.
TEST(TerminalPty, NoKeyReachesThePcWhileTheNoticeShows) {
  PtyProgram run(ProbeStart("echo", "xterm-256color", "C.UTF-8", 20, 60));
  run.Pump(10000, [&] { return ShowsNotice(run.terminal(), 20, 60); });
  ASSERT_TRUE(ShowsNotice(run.terminal(), 20, 60));
  run.Send("abc\x1b[A\r");
  run.Pump(100);
  run.Send("\x1b");  // Esc, which would end the probe
  run.Pump(300);
  run.Send("\x1b\x02");  // Ctrl+Alt+B
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  const Report report = TakeReport(run);
  EXPECT_EQ(report.note, "shutdown");
  EXPECT_EQ(report.keys, "");
  EXPECT_FALSE(ShowsNotice(run.terminal(), 20, 60));
  EXPECT_TRUE(AllBlank(run.terminal(), 20, 60)) << run.terminal().RowText(0, 60);
  EXPECT_EQ(run.terminal().CursorRow(), 0);
  ExpectAllHandedBack(run, "notice");
}

// A crash, or an end by a signal, hands the terminal back as every end
// does: a notice showing is cleared away with the cursor home, whenever it
// came; the PC's screen, once the notice has gone, stays.
TEST(TerminalPty, AnAbnormalEndClearsTheNoticeAsEveryEndDoes) {
  const struct {
    const char* how;
    int rows, columns;          // at the start
    int end_rows, end_columns;  // when the signal comes
    int signal_number;
    bool dies;  // of the signal, as a crash does; else it ends as its end would
  } rows[] = {
      {"SIGSEGV behind the notice of a resize", 25, 80, 20, 60, SIGSEGV, true},
      {"SIGABRT behind the notice of a resize", 25, 80, 20, 60, SIGABRT, true},
      {"SIGTERM behind the notice of a resize", 25, 80, 20, 60, SIGTERM, false},
      {"SIGSEGV behind the notice from the start", 20, 60, 20, 60, SIGSEGV, true},
      {"SIGSEGV once a resize took the notice away", 20, 60, 25, 80, SIGSEGV, true},
  };
  for (const auto& row : rows) {
    PtyProgram run(ProbeStart("wait", "xterm-256color", "C.UTF-8", row.rows, row.columns));
    const auto notice = [&] { return ShowsNotice(run.terminal(), row.end_rows, row.end_columns); };
    const bool small_at_end = row.end_rows < pc::ScreenRows - 1;
    if (row.rows == pc::ScreenRows) {
      PumpUntilShown(run, DrawnScreen());
    } else {
      run.Pump(10000, [&] { return ShowsNotice(run.terminal(), row.rows, row.columns); });
    }
    run.PumpUntilQuiet();
    if (row.end_rows != row.rows) run.Resize(row.end_rows, row.end_columns);
    if (small_at_end) {
      run.Pump(10000, notice);
    } else {
      PumpUntilShown(run, DrawnScreen());
    }
    run.PumpUntilQuiet();
    run.Signal(row.signal_number);
    const int status = run.WaitForExit();
    if (row.dies) {
      ASSERT_TRUE(WIFSIGNALED(status)) << row.how;
      EXPECT_EQ(WTERMSIG(status), row.signal_number) << row.how;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << row.how;
      EXPECT_EQ(WEXITSTATUS(status), 128 + row.signal_number) << row.how;
    }
    EXPECT_FALSE(notice()) << row.how;
    EXPECT_EQ(AllBlank(run.terminal(), row.end_rows, row.end_columns), small_at_end)
        << row.how << ": " << run.terminal().RowText(0, row.end_columns);
    if (small_at_end) {
      EXPECT_EQ(run.terminal().CursorRow(), 0) << row.how;
      EXPECT_EQ(run.terminal().CursorColumn(), 0) << row.how;
    }
    ExpectAllHandedBack(run, row.how);
  }
}

// zolty's questions, and an answer to each without a comma.
const struct {
  std::string_view prompt, answer;
} ZoltyAnswers[] = {
    {"What is jo alias", "zolty"},
    {"What is jo email address", "z@example.org"},
    {"What should the ascii say", "hello"},
    {"Pic, Logo, Or Menu", "logo"},
    {"Why is zolty so elite", "why"},
    {"Why do you want a zolty ascii", "because"},
    {"Do you even know who zolty is", "yes"},
    {"How big is your penis", "huge"},
    {"How big is zolty's penis", "bigger"},
    {"oh yeah, what channels are you usually in", "#ascii"},
};

bool ShowsRowStartingWith(const EmulatedTerminal& terminal, int rows, std::string_view text) {
  for (int row = 0; row < rows; ++row) {
    if (terminal.RowText(row).starts_with(text)) return true;
  }
  return false;
}

// Is zolty's line editor waiting right behind this question?
bool Asking(const EmulatedTerminal& terminal, std::string_view prompt) {
  const std::string question = std::string(prompt) + "? ";
  return terminal.CursorVisible() && terminal.RowText(terminal.CursorRow()).starts_with(question) &&
         terminal.CursorColumn() == static_cast<int>(question.size());
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

TEST(TerminalPty, ZoltyAtEightyByTwentyFourTakesAWholeRequest) {
  PtyProgram run(ProbeStart("zolty", "xterm-256color", "C.UTF-8", 24, 80));
  const EmulatedTerminal& terminal = run.terminal();
  run.Pump(10000, [&] { return ShowsRowStartingWith(terminal, 24, "Hit Enter For..."); });
  ASSERT_TRUE(ShowsRowStartingWith(terminal, 24, "Hit Enter For...")) << terminal.RowText(0);
  EXPECT_FALSE(ShowsNotice(terminal, 24, 80));
  // An Enter that a "*" poll takes is lost: pressed again until one is taken.
  ASSERT_TRUE(
      run.SendUntil("\r", [&] { return ShowsRowStartingWith(terminal, 24, "jEW sELECTED"); }));
  for (const auto& answer : ZoltyAnswers) {
    run.Pump(10000, [&] { return Asking(terminal, answer.prompt); });
    ASSERT_TRUE(Asking(terminal, answer.prompt)) << answer.prompt;
    run.Send(std::string(answer.answer) + "\r");
  }
  const std::string request = run.Folder() + "/zolty.req";
  run.Pump(10000, [&] { return FileExists(request); });
  ASSERT_TRUE(FileExists(request));
  std::ifstream file(request, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("#ascii"), std::string::npos) << written;
  // A key ends the long pause once it has begun.
  std::optional<int> status;
  for (int tries = 0; tries < 40 && !status; ++tries) {
    run.Send(" ");
    status = run.ExitWithin(500);
  }
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(ShowsNotice(terminal, 24, 80));
  ExpectAllHandedBack(run, "zolty at 80x24");
}

TEST(TerminalPty, ZoltyBehindTheNoticeWritesNothingTypedBlind) {
  PtyProgram run(ProbeStart("zolty", "xterm-256color", "C.UTF-8", 20, 60));
  run.Pump(10000, [&] { return ShowsNotice(run.terminal(), 20, 60); });
  ASSERT_TRUE(ShowsNotice(run.terminal(), 20, 60));
  // The whole request typed as fast as a paste, and again slowly.
  std::string typed = "\r\r\r";
  for (const auto& answer : ZoltyAnswers) typed += std::string(answer.answer) + "\r";
  typed += " ";
  run.Send(typed);
  for (const char key : typed) {
    run.Send(std::string(1, key));
    run.Pump(30);
  }
  run.Pump(1000);
  EXPECT_FALSE(FileExists(run.Folder() + "/zolty.req"));
  run.Send("\x1b\x02");  // Ctrl+Alt+B
  const int status = run.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_FALSE(FileExists(run.Folder() + "/zolty.req"));
  EXPECT_FALSE(ShowsNotice(run.terminal(), 20, 60));
  EXPECT_TRUE(AllBlank(run.terminal(), 20, 60)) << run.terminal().RowText(0, 60);
  ExpectAllHandedBack(run, "zolty behind the notice");
}

// tormex's title picture, once it stands still.
std::vector<ShownCell> TormexTitle(const char* locale) {
  PtyProgram run(ProbeStart("tormex", "xterm-256color", locale));
  run.terminal().SetEightBit(std::string_view(locale) != "C.UTF-8");
  run.Pump(10000, [&] { return run.received().size() > 1000; });
  run.PumpUntilQuiet();
  std::vector<ShownCell> cells;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      cells.push_back(run.terminal().Cell(row, column));
    }
  }
  run.Send("\x1b");
  return cells;
}

// Under LANG=C the picture is the same, colour for colour: a full block is
// a blank in its colour, a blank a blank; only other glyphs take a shape.
TEST(TerminalPty, TormexUnderLangCShowsThePictureOfUtf8CellByCell) {
  const std::vector<ShownCell> utf8 = TormexTitle("C.UTF-8");
  const std::vector<ShownCell> ascii = TormexTitle("C");
  ASSERT_EQ(utf8.size(), ascii.size());
  int blocks = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const std::string where = "row " + std::to_string(i / pc::ScreenColumns + 1) + " column " +
                              std::to_string(i % pc::ScreenColumns + 1);
    const ShownCell& want = utf8[i];
    const ShownCell& shown = ascii[i];
    if (want.character == U'\u2588') {
      ++blocks;
      EXPECT_EQ(shown.character, U' ') << where;
      EXPECT_EQ(shown.background, want.foreground) << where;
    } else if (want.character == U' ') {
      EXPECT_EQ(shown.character, U' ') << where;
      EXPECT_EQ(shown.background, want.background) << where;
    } else {
      EXPECT_EQ(shown.background, want.background) << where;
      EXPECT_EQ(shown.foreground, want.foreground) << where;
    }
  }
  EXPECT_GT(blocks, 100) << "the title picture is drawn in full blocks";
}

TEST(TerminalPty, NotATerminalIsOneLineOnStandardError) {
  const std::string command =
      std::string(PROBE_PATH) +
      " draw /dev/null </dev/null 2>&1 >/tmp/probe_out_$$ ; "
      "echo \"status=$?\"; wc -c </tmp/probe_out_$$; rm -f /tmp/probe_out_$$";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  EXPECT_EQ(output, "terminal_probe: standard input and output must be a terminal\nstatus=1\n0\n");
}

}  // namespace
