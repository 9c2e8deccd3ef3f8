#include "tools/record/key_script.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace record {
namespace {

KeyScript Parsed(std::string_view text) {
  ParsedScript parsed = ParseKeyScript(text);
  if (const auto* error = std::get_if<ScriptError>(&parsed)) {
    ADD_FAILURE() << error->Text() << "\n" << text;
    return {};
  }
  return std::get<KeyScript>(parsed);
}

constexpr std::int64_t S = pc::NsPerSecond;

TEST(KeyScript, MomentsComeFromAtWaitAndPace) {
  const KeyScript script = Parsed(
      "# a comment\n"
      "program tormex\n"
      "title \"a \\\"quoted\\\" title\"\n"
      "cast run.cast\n"
      "idle 2.5\n"
      "\n"
      "at 1.5 key Enter   # trailing comment\n"
      "wait .25\n"
      "key ctrl+c\n"
      "type \"two words\"\n"
      "pace 0.1\n"
      "type ab\n"
      "shot form-1.png\n"
      "at 3 break\r\n"
      "wait 1\n"
      "end\n");
  EXPECT_EQ(script.program, Program::Tormex);
  EXPECT_EQ(script.title, "a \"quoted\" title");
  EXPECT_EQ(script.cast, "run.cast");
  EXPECT_EQ(script.idle_limit_s, 2.5);
  EXPECT_EQ(script.end_ns, 4 * S);
  struct Step {
    ScriptStep::Kind kind;
    std::int64_t time_ns;
    pc::Keystroke keystroke;
    std::string text;
    int line;
  };
  using K = ScriptStep::Kind;
  const Step expected[] = {
      {K::Key, 1'500'000'000, {13, 0x1C}, "", 7},
      {K::Key, 1'750'000'000, {3, 0x2E}, "", 9},
      {K::Type, 1'750'000'000, {}, "two words", 10},
      {K::Type, 1'750'000'000, {}, "a", 12},
      {K::Type, 1'850'000'000, {}, "b", 12},
      {K::Shot, 1'950'000'000, {}, "form-1.png", 13},
      {K::Break, 3 * S, {}, "", 14},
  };
  ASSERT_EQ(script.steps.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ScriptStep& step = script.steps[i];
    EXPECT_EQ(step.kind, expected[i].kind) << i;
    EXPECT_EQ(step.time_ns, expected[i].time_ns) << i;
    if (step.kind == K::Key) {
      EXPECT_EQ(step.keystroke, expected[i].keystroke) << i;
    }
    EXPECT_EQ(step.text, expected[i].text) << i;
    EXPECT_EQ(step.line, expected[i].line) << i;
  }
}

TEST(KeyScript, KeysAndTextAsThePcGivesThem) {
  struct Case {
    const char* line;
    pc::Keystroke keystroke;
  };
  const Case keys[] = {
      {"key Esc", {27, 0x01}}, {"key F1", {0, 0x3B}},        {"key Shift+F1", {0, 0x54}},
      {"key up", {0, 0x48}},   {"key Alt+X", {0, 0x2D}},     {"key Shift+a", {'A', 0x1E}},
      {"key 7", {'7', 0x08}},  {"key Backspace", {8, 0x0E}}, {"key PageDown", {0, 0x51}},
  };
  for (const Case& c : keys) {
    const KeyScript script = Parsed(std::string("program zolty\n") + c.line + "\n");
    ASSERT_EQ(script.steps.size(), 1u) << c.line;
    EXPECT_EQ(script.steps[0].keystroke, c.keystroke) << c.line;
  }
  // Text is kept as the PC's character set: the script is UTF-8.
  const KeyScript typed = Parsed("program zolty\ntype \"caf\xC3\xA9 \xE2\x96\x92\"\n");
  EXPECT_EQ(typed.steps.at(0).text, "caf\x82 \xB1");
}

TEST(KeyScript, WithoutAnEndTheRunGoesOnASecondPastTheLastMoment) {
  EXPECT_EQ(Parsed("program zolty\nat 2 key Enter\nwait 3\n").end_ns, 5 * S + DefaultTailNs);
  EXPECT_EQ(Parsed("program zolty\n").end_ns, DefaultTailNs);
}

TEST(KeyScript, BadLinesSayWhereAndWhatWasExpected) {
  struct Case {
    const char* script;
    int line;
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"", 1, "expected 'program zolty' or 'program tormex', got the end"},
      {"# only a comment\n\n", 3, "expected 'program zolty' or 'program tormex'"},
      {"key Enter\n", 1, "expected 'program zolty' or 'program tormex' as the first line"},
      {"program dos\n", 1, "expected 'zolty' or 'tormex' after 'program', got 'dos'"},
      {"program zolty\nprogram tormex\n", 2, "expected one 'program' line"},
      {"program\n", 1, "expected 'program zolty|tormex', got too little"},
      {"program zolty extra\n", 1, "got 'extra' after it"},
      {"program zolty\nsing\n", 2, "expected a command (program, title"},
      {"program zolty\n\"key\" Enter\n", 2, "expected a command, got the text \"key\""},
      {"program zolty\nat\n", 2, "expected 'at SECONDS COMMAND'"},
      {"program zolty\nat soon key Enter\n", 2, "expected a moment in seconds"},
      {"program zolty\nat 1,5 key Enter\n", 2, "got '1,5'"},
      {"program zolty\nat -1 key Enter\n", 2, "expected a moment in seconds"},
      {"program zolty\nat 1e3 key Enter\n", 2, "expected a moment in seconds"},
      {"program zolty\nat 1. key Enter\n", 2, "expected a moment in seconds"},
      {"program zolty\nat 86401 key Enter\n", 2, "at most 86400"},
      {"program zolty\nat inf key Enter\n", 2, "expected a moment in seconds"},
      {"program zolty\nat 2\n", 2, "expected a command after 'at 2'"},
      {"program zolty\nat 2 wait 1\n", 2, "expected key, type, break, shot or end after 'at 2'"},
      {"program zolty\nat 2 key Enter\nat 1 key Enter\n", 3, "which is before it"},
      {"program zolty\nwait 2\nat 1.999 key Enter\n", 3, "which is before it"},
      {"program zolty\nwait\n", 2, "expected 'wait SECONDS', got too little"},
      {"program zolty\nwait 1 2\n", 2, "got '2' after it"},
      {"program zolty\nwait 86400\nwait 1\n", 3, "within 86400 seconds"},
      {"program zolty\nkey\n", 2, "expected 'key NAME'"},
      {"program zolty\nkey Enterr\n", 2, "expected a key name such as Enter"},
      {"program zolty\nkey \"Enter\"\n", 2, "expected a key name such as Enter"},
      {"program zolty\nkey Ctrl+\n", 2, "expected a key name"},
      {"program zolty\nkey Ctrl+1\n", 2, "expected a key that gives a keystroke, got 'Ctrl+1'"},
      {"program zolty\ntype\n", 2, "expected 'type WORD or type \"TEXT\"'"},
      {"program zolty\ntype two words\n", 2, "got 'words' after it"},
      {"program zolty\ntype \"\"\n", 2, "expected printable text"},
      {"program zolty\ntype \"\xE2\x82\xAC\"\n", 2, "expected printable text of the PC's"},
      {"program zolty\ntype \"\xFF\"\n", 2, "expected printable text"},
      {"program zolty\ntype \"open\n", 2, "expected a closing \""},
      {"program zolty\ntype \"a\"b\n", 2, "expected a blank after the closing \""},
      {"program zolty\ntype \"a\\n\"\n", 2, "expected \\\" or \\\\ after a backslash"},
      {"program zolty\nbreak now\n", 2, "expected 'break', got 'now' after it"},
      {"program zolty\nshot\n", 2, "expected 'shot NAME.png'"},
      {"program zolty\nshot menu.jpg\n", 2, "expected a file name ending in .png"},
      {"program zolty\nshot ../menu.png\n", 2, "expected a file name ending in .png"},
      {"program zolty\nshot .png\n", 2, "expected a file name ending in .png"},
      {"program zolty\ncast a/b.cast\n", 2, "expected a file name ending in .cast"},
      {"program zolty\nidle 0\n", 2, "above 0 seconds"},
      {"program zolty\npace fast\n", 2, "expected the time between typed keys in seconds"},
      {"program zolty\ntitle\n", 2, "expected 'title \"TEXT\"'"},
      {"program zolty\ntitle \"\xC3\"\n", 2, "expected a title in UTF-8"},
      {"program zolty\nend now\n", 2, "expected 'end', got 'now' after it"},
      {"program zolty\nend\nkey Enter\n", 3, "expected nothing after the 'end' line"},
      {"program zolty\nend\n# a comment may follow\nwait 1\n", 4, "nothing after the 'end'"},
      {"program zolty\npace 1\nwait 86399\ntype abc\n", 4, "within 86400 seconds"},
  };
  for (const Case& c : cases) {
    const ParsedScript parsed = ParseKeyScript(c.script);
    const auto* error = std::get_if<ScriptError>(&parsed);
    ASSERT_NE(error, nullptr) << c.script;
    EXPECT_EQ(error->line, c.line) << c.script << "\n" << error->Text();
    EXPECT_NE(error->message.find(c.message), std::string::npos)
        << c.script << "\ngot: " << error->Text() << "\nwanted a part: " << c.message;
    EXPECT_EQ(error->Text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << c.script;
  }
}

}  // namespace
}  // namespace record
