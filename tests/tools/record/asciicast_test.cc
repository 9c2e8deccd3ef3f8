#include "tools/record/asciicast.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "tests/terminal/vterm_screen.h"
#include "tests/tools/record/record_run.h"
#include "tools/record/recording.h"
#include "tools/record/recording_files.h"

namespace record {
namespace {

const std::vector<std::string> MenuWords = {"HOT", "STEAMY", "SIZZLING", "ASCII REQUESTS?"};

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The terminal emulator's screen after all of a recording's output.
void ExpectPlaysToTheLastScreen(const Recording& recording, const pc::Snapshot& last,
                                const std::string& name) {
  terminal_test::EmulatedTerminal terminal(pc::ScreenRows, pc::ScreenColumns,
                                           pc::ColourDepth::TrueColour);
  for (const CastEvent& event : recording.events) terminal.Feed(event.bytes);
  EXPECT_EQ(terminal.DifferenceFrom(last.cells, last.cursor), "") << name;
}

// What is wrong with an output line of a recording: it must be
// [seconds with six decimals, "o", a JSON string without raw control
// characters]; "" when it is right, and then at_s is its moment.
std::string EventLineProblem(const std::string& line, double& at_s) {
  std::size_t pos = 0;
  const auto digits = [&] {
    const std::size_t start = pos;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) ++pos;
    return pos - start;
  };
  if (line.empty() || line[pos++] != '[' || digits() == 0) return "no moment";
  if (pos >= line.size() || line[pos++] != '.' || digits() != 6) return "not six decimals";
  at_s = std::stod(line.substr(1, pos - 1));
  const std::string kind = ", \"o\", \"";
  if (line.compare(pos, kind.size(), kind) != 0) return "no output kind";
  pos += kind.size();
  while (pos < line.size() && line[pos] != '"') {
    const auto c = static_cast<unsigned char>(line[pos++]);
    if (c < 0x20) return "raw control character";
    if (c != '\\') continue;
    if (pos >= line.size()) return "cut short";
    const char escaped = line[pos++];
    if (escaped == 'u') {
      if (pos + 4 > line.size()) return "cut short";
      for (int i = 0; i < 4; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(line[pos++]))) return "bad \\u escape";
      }
    } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
      return "bad escape";
    }
  }
  if (line.substr(pos) != "\"]") return "no closing \"]";
  return "";
}

TEST(Asciicast, EachMenuWordIsAFrameEighteenTicksAfterTheLast) {
  const Recording recording = RunScript(ScriptOf("program zolty\nat 6 end\n"));
  std::vector<std::int64_t> word_times;
  for (const std::string& word : MenuWords) {
    for (const CastEvent& event : recording.events) {
      if (event.bytes.find(word) != std::string::npos) {
        word_times.push_back(event.time_ns);
        break;
      }
    }
  }
  ASSERT_EQ(word_times.size(), MenuWords.size());
  for (std::size_t i = 0; i < word_times.size(); ++i) {
    EXPECT_EQ(word_times[i], pc::TickTimeNs(18 * static_cast<std::int64_t>(i + 1))) << MenuWords[i];
  }
  // Between the words the screen stands still, and nothing is sent: the
  // first screen, four words, and the end of the run.
  EXPECT_EQ(recording.events.size(), 6u);
  EXPECT_EQ(recording.events.front().time_ns, 0);
  EXPECT_EQ(recording.events.back().time_ns, 6 * pc::NsPerSecond);
  EXPECT_EQ(recording.events.back().bytes, "");

  // The file says the same moments, in seconds: 18 x 65536 / 1193182 apart.
  TempFolder folder;
  KeyScript script = ScriptOf("program zolty\ncast menu.cast\nat 6 end\n");
  WriteCast(script, RunScript(script), folder.path());
  const std::vector<std::string> lines = LinesOf(folder.path() + "/menu.cast");
  std::vector<double> seconds;
  for (const std::string& word : MenuWords) {
    for (const std::string& line : lines) {
      if (line.find(word) != std::string::npos) {
        seconds.push_back(std::stod(line.substr(1)));
        break;
      }
    }
  }
  ASSERT_EQ(seconds.size(), MenuWords.size());
  const double word_apart_s = 18.0 * 65536 / 1193182;
  EXPECT_NEAR(seconds[0], word_apart_s, 1e-6);
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    EXPECT_NEAR(seconds[i] - seconds[i - 1], word_apart_s, 2e-6) << MenuWords[i];
  }
}

TEST(Asciicast, HeaderThenTimedOutputLines) {
  TempFolder folder;
  const KeyScript script = ScriptOf(
      "program zolty\ntitle \"a \\\"menu\\\" \xE2\x99\xA5\"\ncast menu.cast\nidle 1.5\n"
      "at 0.5 type *\nat 3 end\n");
  WriteCast(script, RunScript(script), folder.path());
  const std::vector<std::string> lines = LinesOf(folder.path() + "/menu.cast");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"idle_time_limit\": 1.5, "
            "\"title\": \"a \\\"menu\\\" \xE2\x99\xA5\", \"env\": {\"TERM\": \"xterm-256color\"}}");
  // Every later line is [seconds, "o", "text"], with no raw control
  // character in the text, and the moments never go back.
  double last_s = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    double at_s = 0;
    ASSERT_EQ(EventLineProblem(lines[i], at_s), "") << "line " << i + 1 << ": " << lines[i];
    EXPECT_GE(at_s, last_s) << "line " << i + 1;
    last_s = at_s;
  }
  EXPECT_EQ(last_s, 3.0);
}

TEST(Asciicast, JsonTextsAndMoments) {
  EXPECT_EQ(JsonString("a\"b\\c\x1b[0m\r\n\t\x7f\xE2\x96\x92"),
            "\"a\\\"b\\\\c\\u001b[0m\\r\\n\\t\\u007f\xE2\x96\x92\"");
  double at_s = 0;
  EXPECT_EQ(EventLineProblem("[1.500000, \"o\", \"a\\u001b[H\\\"\"]", at_s), "");
  EXPECT_EQ(at_s, 1.5);
  EXPECT_NE(EventLineProblem("[1.5, \"o\", \"a\"]", at_s), "");
  EXPECT_NE(EventLineProblem("[1.500000, \"o\", \"a\x1b[H\"]", at_s), "");
  EXPECT_NE(EventLineProblem("[1.500000, \"o\", \"a\\x\"]", at_s), "");
  EXPECT_NE(EventLineProblem("[1.500000, \"o\", \"a\"", at_s), "");
  EXPECT_EQ(CastSeconds(0), "0.000000");
  EXPECT_EQ(CastSeconds(988'616'000), "0.988616");
  EXPECT_EQ(CastSeconds(988'616'499), "0.988616");
  EXPECT_EQ(CastSeconds(988'616'500), "0.988617");
  EXPECT_EQ(CastSeconds(999 * pc::NsPerSecond + 1), "999.000000");
}

// The recordings of the committed scripts, played into a terminal emulator,
// end on the screen the program left.
TEST(Asciicast, TheRepositorysRecordingsPlayToTheProgramsLastScreen) {
  for (const char* name : {"zolty_request.keys", "tormex.keys"}) {
    std::ifstream in(std::string(RECORDINGS_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    const KeyScript script = ScriptOf(text.str());
    ASSERT_FALSE(script.cast.empty()) << name;
    const Recording recording = RunScript(script);
    EXPECT_EQ(recording.exit_code, 0) << name << " ends before its program does";
    ExpectPlaysToTheLastScreen(recording, recording.final_screen, name);
  }
}

// asciinema's own player reads the file back and writes the recorded output
// to a terminal of its own.
struct PlayerRun {
  int status = -1;
  std::string output;
};

PlayerRun PlayInPseudoTerminal(const std::string& cast, const std::string& home) {
  winsize size{};
  size.ws_row = pc::ScreenRows;
  size.ws_col = pc::ScreenColumns;
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &raw, &size);
  if (child == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("ASCIINEMA_CONFIG_HOME", home.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    execlp("asciinema", "asciinema", "cat", cast.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  PlayerRun run;
  if (child < 0) return run;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) break;
    char bytes[8192];
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got <= 0) break;  // the player has gone
    run.output.append(bytes, static_cast<std::size_t>(got));
  }
  waitpid(child, &run.status, 0);
  close(master);
  return run;
}

bool AsciinemaInstalled() {
  return std::system("command -v asciinema >/dev/null 2>&1") == 0;
}

TEST(Asciicast, AsciinemaPlaysTheRecordingToTheProgramsLastScreen) {
  if (!AsciinemaInstalled())
    GTEST_SKIP() << "asciinema is not installed (Debian package asciinema)";
  TempFolder folder;
  const KeyScript script = ScriptOf(
      "program zolty\ncast trivia.cast\nat 0.5 type *\nat 3.5 key Enter\n"
      "at 7 type no\nkey Enter\ntype \"who me?\"\nkey Enter\nat 9 end\n");
  const Recording recording = RunScript(script);
  WriteCast(script, recording, folder.path());
  const PlayerRun run = PlayInPseudoTerminal(folder.path() + "/trivia.cast", folder.path());
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  terminal_test::EmulatedTerminal terminal(pc::ScreenRows, pc::ScreenColumns,
                                           pc::ColourDepth::TrueColour);
  terminal.Feed(run.output);
  const pc::Snapshot& last = recording.final_screen;
  EXPECT_NE(last.Text().find("if you said NO, then you are WRONG."), std::string::npos);
  EXPECT_EQ(terminal.DifferenceFrom(last.cells, last.cursor), "");
}

}  // namespace
}  // namespace record
