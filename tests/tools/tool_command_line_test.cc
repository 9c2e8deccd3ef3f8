// Every tool's command line as a user meets it: --help on standard output
// with exit status 0, --version, and a wrong command line on standard error
// with exit status 2, all in the one usage format of the programs.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/run_tool.h"

namespace {

using tools_testing::Outcome;
using tools_testing::RunTool;

struct Tool {
  const char* name;
  const char* path;
  const char* first_usage_line;
};

const Tool Tools[] = {
    {"sauce", SAUCE_TOOL, "Usage: sauce write FILE --date=CCYYMMDD [OPTION]...\n"},
    {"crunch", CRUNCH_TOOL, "Usage: crunch encode RECORD.bin RECORD.inc SOURCE.txt...\n"},
    {"cellimage", CELLIMAGE_TOOL, "Usage: cellimage cc SOURCE.art OUTPUT.cc\n"},
    {"record", RECORD_TOOL, "Usage: record [OPTION]... SCRIPT...\n"},
};

TEST(ToolCommandLine, HelpGoesToStandardOutputWithExitStatusZero) {
  for (const Tool& tool : Tools) {
    const Outcome outcome = RunTool(tool.path, {"--help"});
    EXPECT_EQ(outcome.exit_status, 0) << tool.name;
    EXPECT_EQ(outcome.err, "") << tool.name;
    EXPECT_TRUE(outcome.out.starts_with(tool.first_usage_line)) << outcome.out;
    EXPECT_NE(outcome.out.find("\nOptions:\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  --help     "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  --version  "), std::string::npos) << outcome.out;
  }
}

TEST(ToolCommandLine, VersionNamesTheToolAndItsVersion) {
  for (const Tool& tool : Tools) {
    const Outcome outcome = RunTool(tool.path, {"--version"});
    EXPECT_EQ(outcome.exit_status, 0) << tool.name;
    EXPECT_EQ(outcome.err, "") << tool.name;
    EXPECT_TRUE(outcome.out.starts_with(std::string(tool.name) + " ")) << outcome.out;
    EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << outcome.out;
  }
}

TEST(ToolCommandLine, AWrongCommandLineIsOneErrorAndAHintWithExitStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the first line, after "NAME: "
  };
  const Case cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{}, "missing operand"},
  };
  for (const Tool& tool : Tools) {
    for (const Case& c : cases) {
      const Outcome outcome = RunTool(tool.path, c.arguments);
      EXPECT_EQ(outcome.exit_status, 2) << tool.name << " " << c.error;
      EXPECT_EQ(outcome.out, "") << tool.name;
      EXPECT_EQ(outcome.err,
                std::string(tool.name) + ": " + c.error + "\nTry '" + tool.name + " --help'.\n");
    }
  }
  const struct {
    const char* path;
    std::vector<std::string> arguments;
    std::string err;
  } commands[] = {
      {CRUNCH_TOOL, {"squash", "x"}, "crunch: unknown command squash\nTry 'crunch --help'.\n"},
      {CRUNCH_TOOL,
       {"decode", "a", "b"},
       "crunch: decode takes one RECORD.bin\nTry 'crunch --help'.\n"},
      {CELLIMAGE_TOOL,
       {"png", "a", "b"},
       "cellimage: unknown command png\nTry 'cellimage --help'.\n"},
  };
  for (const auto& c : commands) {
    const Outcome outcome = RunTool(c.path, c.arguments);
    EXPECT_EQ(outcome.exit_status, 2) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
}

}  // namespace
