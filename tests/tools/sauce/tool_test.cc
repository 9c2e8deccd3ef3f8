// The sauce command line, run as the build runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/sauce/sauce_bytes.h"
#include "tests/tools/temp_dir.h"
#include "tools/sauce/tag_file.h"

namespace sauce {
namespace {

using testing::Bytes;
using tools_testing::TempDir;

struct Outcome {
  int exit_code;
  std::string output;  // standard output and error together
};

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outcome RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = ShellQuoted(program);
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  Outcome outcome{-1, ""};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
  int status = ::pclose(pipe);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const std::vector<std::string> ProgramTag{"--title",     "Zolty's magical request machine",
                                          "--author",    "Zolty",
                                          "--group",     "KoVAX",
                                          "--date",      "19960401",
                                          "--data-type", "1",
                                          "--file-type", "1",
                                          "--tinfo1",    "80",
                                          "--tinfo2",    "25"};

TEST(SauceTool, ATaggedProgramStillRuns) {
  TempDir dir;
  std::string copy = dir.PathOf("sauce");
  std::filesystem::copy_file(SAUCE_TOOL, copy);
  auto untagged_size = std::filesystem::file_size(copy);
  std::vector<std::string> write{"write", copy};
  write.insert(write.end(), ProgramTag.begin(), ProgramTag.end());
  ASSERT_EQ(RunTool(SAUCE_TOOL, write).exit_code, 0);
  ASSERT_EQ(RunTool(SAUCE_TOOL, write).exit_code, 0) << "tagged twice";
  EXPECT_EQ(std::filesystem::file_size(copy), untagged_size + TrailerSize);

  // The tagged copy runs, and reads its own trailer.
  Outcome read = RunTool(copy, {"read", copy});
  EXPECT_EQ(read.exit_code, 0) << read.output;
  for (std::string line :
       {"Title:      \"Zolty's magical request machine\"", "Author:     \"Zolty\"",
        "Group:      \"KoVAX\"", "Date:       19960401", "DataType:   1 (character)",
        "FileType:   1 (ANSi)", "TInfo1:     80", "TInfo2:     25", "TInfo3:     0",
        "Comments:   0", "TInfoS:     \"\""}) {
    EXPECT_NE(read.output.find(line + "\n"), std::string::npos) << line << " in\n" << read.output;
  }
  EXPECT_NE(read.output.find("FileSize:   " + std::to_string(untagged_size) + "\n"),
            std::string::npos)
      << read.output;
  Outcome check = RunTool(copy, {"check", copy});
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST(SauceTool, RefusesFilesAndCommandLinesWithAClearMessage) {
  TempDir dir;
  std::string foreign = dir.Write("foreign", std::vector<std::uint8_t>(500, 'x'));
  std::string truncated = dir.Write("truncated", Bytes("SAUCE00 only a few bytes"));
  std::string tagged = dir.Write("tagged", Bytes("art"));
  ASSERT_EQ(TagFile(tagged, testing::ProgramRecord()), "");
  std::vector<std::uint8_t> wrong_size = Bytes(testing_support::ReadWholeFile(tagged));
  wrong_size[wrong_size.size() - RecordSize + 90] = 7;
  std::string mismatched = dir.Write("mismatched", wrong_size);
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* message_part;
  };
  const std::vector<Case> cases{
      {{"read", foreign}, 1, "no SAUCE record"},
      {{"check", foreign}, 1, "no SAUCE record"},
      {{"read", truncated}, 1, "too short"},
      {{"check", truncated}, 1, "too short"},
      {{"read", dir.PathOf("missing")}, 1, "cannot open"},
      {{"check", mismatched}, 1, "FileSize is 7 but 3 bytes"},
      {{"read", mismatched}, 0, "FileSize:   7"},
      {{"write", tagged, "--date", "19960431"}, 2, "date \"19960431\""},
      {{"write", tagged, "--date", "19960401", "--title", std::string(36, 'x')}, 2, "title"},
      {{"write", tagged, "--date", "19960401", "--tinfo1", "65536"}, 2, "--tinfo1 takes"},
      {{"write", tagged, "--date", "19960401", "--data-type", "-1"}, 2, "--data-type takes"},
      {{"write", tagged, "--date", "19960401", "--colour", "red"},
       2,
       "unrecognized option '--colour'"},
      {{"write", tagged, "--date"}, 2, "option '--date' requires an argument"},
      {{"read", tagged, "--date", "19960401"}, 2, "read takes only a file"},
      {{"show", tagged}, 2, "unknown command show\nTry 'sauce --help'."},
      {{"read"}, 2, "missing operand after 'read'"},
      {{"read", tagged, "more"}, 2, "extra operand 'more'"},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunTool(SAUCE_TOOL, c.arguments);
    std::string name = c.arguments[0] + " " + (c.arguments.size() > 2 ? c.arguments[2] : "");
    EXPECT_EQ(outcome.exit_code, c.exit_code) << name << ": " << outcome.output;
    EXPECT_NE(outcome.output.find(c.message_part), std::string::npos)
        << name << ": " << outcome.output;
  }
  // The refused writes left the tagged file as it was.
  EXPECT_EQ(RunTool(SAUCE_TOOL, {"check", tagged}).exit_code, 0);
}

// A file's texts reach the terminal with every byte the terminal would act
// on escaped: ESC c resets it, OSC 0 sets its title, C1 codes (as bytes and as
// UTF-8) are controls too. What the locale's encoding prints stays as it is.
TEST(SauceTool, ReadEscapesEveryByteTheTerminalCannotPrint) {
  TempDir dir;
  std::vector<std::uint8_t> file = Bytes("art");
  file.push_back(EndOfFileMark);
  Record record = testing::ProgramRecord();
  record.title =
      "\x1b"
      "c\x1b]0;x\x07\x9b\xc2\x85\xc3\xa9";  // ends in U+00E9
  record.file_size = 3;
  testing::Append(file, EncodeRecord(record));
  const std::string titled = dir.Write("titled", file);
  Record bad_version = record;
  bad_version.version =
      "\x1b"
      "c";
  std::vector<std::uint8_t> versioned = Bytes("art\x1a");
  testing::Append(versioned, EncodeRecord(bad_version));
  const std::string version_path = dir.Write("version", versioned);
  Record bad_date = record;
  bad_date.date = "\x1b]0;xyz\x07";
  std::vector<std::uint8_t> dated = Bytes("art\x1a");
  testing::Append(dated, EncodeRecord(bad_date));
  const std::string date_path = dir.Write("date", dated);
  const std::string odd_name = dir.PathOf("\x1b[31mred\xc2\x9b");

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* locale;
    int exit_status;
    std::string shown;  // in standard output or error
  };
  const Case cases[] = {
      {"title, UTF-8",
       {"read", titled},
       "C.UTF-8",
       0,
       "Title:      \"\\x1Bc\\x1B]0;x\\x07\\x9B\\xC2\\x85\xc3\xa9\"\n"},
      {"title, ASCII",
       {"read", titled},
       "C",
       0,
       "Title:      \"\\x1Bc\\x1B]0;x\\x07\\x9B\\xC2\\x85\\xC3\\xA9\"\n"},
      {"version in the error",
       {"read", version_path},
       "C.UTF-8",
       1,
       "unknown SAUCE version \"\\x1Bc\", only \"00\" is read\n"},
      {"date in the error",
       {"check", date_path},
       "C.UTF-8",
       1,
       "date \"\\x1B]0;xyz\\x07\" is not a valid CCYYMMDD date\n"},
      {"file name in the error",
       {"read", odd_name},
       "C.UTF-8",
       1,
       "cannot open " + dir.PathOf("\\x1B[31mred\\xC2\\x9B") + ": No such file"},
  };
  for (const Case& c : cases) {
    tools_testing::RunOptions options;
    options.environment = {std::string("LC_ALL=") + c.locale};
    const tools_testing::Outcome outcome = tools_testing::RunTool(SAUCE_TOOL, c.arguments, options);
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.name << ": " << outcome.err;
    const std::string shown = outcome.out + outcome.err;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << ":\n" << shown;
    for (const char raw : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(shown.find(raw), std::string::npos) << c.name << ": raw byte " << int{raw};
    }
    EXPECT_EQ(shown.find("\xc2\x85"), std::string::npos) << c.name << ": raw U+0085";
  }
}

}  // namespace
}  // namespace sauce
