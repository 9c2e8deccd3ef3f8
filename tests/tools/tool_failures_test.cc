// What the tools do with input that is not a file of theirs, and with a full
// disk: each failure is one line on standard error and exit status 1, never a
// crash, a hang, a signal or a damaged output file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/temp_dir.h"

namespace {

using tools_testing::Outcome;
using tools_testing::RunOptions;
using tools_testing::RunTool;

class ToolFailures : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir.PathOf(name); }
  std::string Write(const std::string& name, const std::string& text) const {
    return dir.Write(name, text);
  }
  // The folder's file names, to see that no temporary was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tools_testing::TempDir dir;
  const std::string folder = dir.Path();
};

// The failure as the user sees it: exit status 1, nothing on standard
// output, one line on standard error from the tool naming the fault.
void ExpectOneLineFailure(const Outcome& outcome, const std::string& tool,
                          const std::string& message_part, const std::string& name) {
  EXPECT_FALSE(outcome.timed_out) << name << ": the tool blocked";
  EXPECT_EQ(outcome.signal, 0) << name << ": ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.exit_status, 1) << name << ": " << outcome.err;
  EXPECT_EQ(outcome.out, "") << name;
  EXPECT_TRUE(outcome.err.starts_with(tool + ": ")) << name << ": " << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << name << ": " << outcome.err;
  EXPECT_NE(outcome.err.find(message_part), std::string::npos) << name << ": " << outcome.err;
}

TEST_F(ToolFailures, WhatIsNotAFileOfTheToolsIsRefusedAtOnce) {
  // 30 GB of nothing: no disk space, but a size no tool may try to hold.
  const std::string huge = PathOf("huge");
  std::ofstream(huge).close();
  ASSERT_EQ(::truncate(huge.c_str(), 30LL << 30), 0);
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string script = Write("a.keys", "");
  struct Case {
    const char* tool_path;
    std::string tool;
    std::vector<std::string> arguments;
    std::string message_part;
  };
  const std::string out = PathOf("out");
  const Case cases[] = {
      {SAUCE_TOOL, "sauce", {"read", huge}, huge + ": no SAUCE record"},
      {SAUCE_TOOL, "sauce", {"check", huge}, huge + ": no SAUCE record"},
      {SAUCE_TOOL,
       "sauce",
       {"write", huge, "--date=19960401"},
       "too large for the 32-bit FileSize"},
      {SAUCE_TOOL, "sauce", {"read", fifo}, fifo + " is not a regular file"},
      {SAUCE_TOOL, "sauce", {"write", fifo, "--date=19960401"}, fifo + " is not a regular file"},
      {SAUCE_TOOL, "sauce", {"read", "/dev/zero"}, "/dev/zero is not a regular file"},
      {SAUCE_TOOL, "sauce", {"read", folder}, folder + " is not a regular file"},
      {CRUNCH_TOOL, "crunch", {"decode", "."}, ". is not a regular file"},
      {CRUNCH_TOOL, "crunch", {"decode", "/dev/zero"}, "/dev/zero is not a regular file"},
      {CRUNCH_TOOL, "crunch", {"decode", fifo}, fifo + " is not a regular file"},
      {CRUNCH_TOOL, "crunch", {"decode", huge}, huge + " is too large"},
      {CRUNCH_TOOL, "crunch", {"encode", out, out + ".inc", "/dev/zero"}, "is not a regular file"},
      {CRUNCH_TOOL, "crunch", {"encode", out, out + ".inc", huge}, "is too large"},
      {CELLIMAGE_TOOL, "cellimage", {"bin", "/dev/zero", out}, "/dev/zero is not a regular file"},
      {CELLIMAGE_TOOL, "cellimage", {"ans", fifo, out}, fifo + " is not a regular file"},
      {CELLIMAGE_TOOL, "cellimage", {"cc", huge, out}, huge + " is too large"},
      {CELLIMAGE_TOOL, "cellimage", {"bin", folder, out}, " is not a regular file"},
      {RECORD_TOOL, "record", {"--font=/dev/zero", script}, "/dev/zero is not a regular file"},
      {RECORD_TOOL, "record", {"--font=" + huge, script}, "is too large"},
      {RECORD_TOOL, "record", {fifo}, "is not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string name = c.tool + " " + c.arguments[0];
    ExpectOneLineFailure(RunTool(c.tool_path, c.arguments), c.tool, c.message_part, name);
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "no output from refused input";
}

TEST_F(ToolFailures, AFullDiskLeavesTheOldOutputWhole) {
  // The old outputs, each larger than the limit, so that a tool that cuts
  // or empties one first is seen to destroy it.
  const std::string old_bytes(400, 'o');
  const std::string tagged = Write("tagged", std::string(1000, 'd'));
  const std::string record = Write("record.bin", old_bytes);
  const std::string include = Write("record.inc", old_bytes);
  const std::string cells = Write("cells.bin", old_bytes);
  std::string row;
  for (int i = 0; i < 40; ++i) row += "ab";  // no runs: a record larger than the limit
  const std::string source = Write("art.txt", row + "\n" + row);
  const std::string art =
      Write("screen.art", "image A 1\nchars\n" + std::string(70, 'x') + "\ncolours\n\n");
  const std::string script = Write("shot.keys", "program zolty\nat 0.5 shot shot.png\nend\n");
  const std::string shot = Write("shot.png", old_bytes);
  const std::vector<std::string> before = Names();
  struct Case {
    const char* tool_path;
    std::string tool;
    std::vector<std::string> arguments;
    std::vector<std::string> kept;  // the files that must stay as they were
  };
  const Case cases[] = {
      {SAUCE_TOOL, "sauce", {"write", tagged, "--date=19960401"}, {tagged}},
      {CRUNCH_TOOL, "crunch", {"encode", record, include, source}, {record, include}},
      {CELLIMAGE_TOOL, "cellimage", {"bin", art, cells}, {cells}},
      {CELLIMAGE_TOOL, "cellimage", {"cc", art, cells}, {cells}},
      {RECORD_TOOL, "record", {script}, {shot}},
  };
  for (const Case& c : cases) {
    const std::string name = c.tool + " " + c.arguments[0];
    std::vector<std::string> contents;
    for (const std::string& path : c.kept) contents.push_back(testing_support::ReadWholeFile(path));
    RunOptions full_disk;
    full_disk.file_size_limit_bytes = 100;
    ExpectOneLineFailure(RunTool(c.tool_path, c.arguments, full_disk), c.tool, "File too large",
                         name);
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(testing_support::ReadWholeFile(c.kept[i]), contents[i])
          << name << ": " << c.kept[i];
    }
    EXPECT_EQ(Names(), before) << name << ": a temporary file was left behind";
    // Room again: the same command succeeds.
    EXPECT_EQ(RunTool(c.tool_path, c.arguments).exit_status, 0) << name;
  }
}

}  // namespace
