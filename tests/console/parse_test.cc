#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/ask_line.h"

namespace console {
namespace {

struct ParseCase {
  const char* name;
  std::string line;
  std::optional<std::string> text;  // nothing: "Redo from start"
};

const ParseCase ParseCases[] = {
    {"a word alone", "jo", "jo"},
    {"blanks around a word", "   jo   ", "jo"},
    {"blanks inside kept", "  two  words  ", "two  words"},
    {"the empty line", "", ""},
    {"blanks only", "     ", ""},
    {"tab and line-feed codes are blanks", "\t\njo\t", "jo\t"},
    {"comma outside quotes", "ab, cd", std::nullopt},
    {"comma at the end", "ab,", std::nullopt},
    {"a comma alone", ",", std::nullopt},
    {"comma inside quotes", "\"ab, cd\"", "ab, cd"},
    {"quotes with blanks around them", "  \"ab, cd\"  ", "ab, cd"},
    {"blanks inside quotes kept", "\"  x  \"", "  x  "},
    {"no closing quote runs to the end", "\"ab, cd  ", "ab, cd  "},
    {"empty quotes", "\"\"", ""},
    {"quotes only inside the line", "say \"hi\" now", "say \"hi\" now"},
    {"characters after a closing quote", "\"ab\"c", std::nullopt},
    {"a comma after a closing quote", "\"ab\" ,", std::nullopt},
    {"control codes kept", "\x01x\x02", "\x01x\x02"},
};

TEST(ParseAnswer, EachLineGivesItsTextOrRedoFromStart) {
  for (const ParseCase& c : ParseCases) {
    EXPECT_EQ(ParseAnswer(c.line), c.text) << c.name;
  }
}

}  // namespace
}  // namespace console
