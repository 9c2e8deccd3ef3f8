// The programs' command line: only "--help" or "--version" alone is answered.
#include "cli/program_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

const Program Machine{
    .name = "zolty",
    .synopsis = {"[--help | --version]"},
    .summary = "The machine.",
    .notes = "See zolty(6).\n",
};

// Builds an argument vector as main would get it, with the program's name in front. The count is
// taken before the null pointer is appended, so {"--help"} gives a count of 2 and an array of
// three pointers.
std::optional<std::string> AnswerTo(const std::vector<const char*>& words) {
  std::vector<const char*> argv{"zolty"};
  argv.insert(argv.end(), words.begin(), words.end());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  return ProgramAnswer(Machine, argc, argv.data());
}

TEST(ProgramLine, HelpAndVersionAloneAreAnswered) {
  EXPECT_EQ(AnswerTo({"--help"}),
            "Usage: zolty [--help | --version]\n"
            "The machine.\n"
            "\n"
            "Options:\n"
            "      --help     show this help and exit\n"
            "      --version  show the version and exit\n"
            "\n"
            "See zolty(6).\n");
  EXPECT_EQ(AnswerTo({"--version"}), "zolty " + std::string(Version()) + "\n");
}

TEST(ProgramLine, EverythingElseStartsTheProgram) {
  // An empty optional is the sign that the program should start. The near misses matter here: a
  // shortened, repeated or upper-case option, one with a value, and one beside another word must
  // not be taken for the real option.
  const std::vector<std::vector<const char*>> lines = {
      {},
      {"foo"},
      {"--colour"},
      {"--he"},
      {"--vers"},
      {"-h"},
      {"-V"},
      {"--help", "foo"},
      {"foo", "--help"},
      {"--help", "--help"},
      {"--version=1"},
      {"--help="},
      {"--", "--help"},
      {"HELP"},
      {"--HELP"},
      {" --help"},
  };
  for (const auto& line : lines) {
    std::string words;
    for (const char* word : line) words += std::string(" ") + word;
    EXPECT_EQ(AnswerTo(line), std::nullopt) << "zolty" << words;
  }
}

}  // namespace
}  // namespace cli
