// The one command line of the programs and tools: what the user sees for
// --help, --version and a wrong command line, and what the program gets.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace cli {
namespace {

const Option RecordOptions[] = {
    {"font", "FILE", "the console font of the screenshots"},
    {"out", "FOLDER", "where the files go", 'o'},
    {"quiet", "", "say nothing"},
};

const Program Recorder{
    .name = "record",
    .synopsis = {"[OPTION]... SCRIPT..."},
    .summary = "Runs key scripts and writes their recordings.",
    .options = RecordOptions,
    .min_operands = 1,
    .max_operands = Program::Unlimited,
};

const Program NoArguments{.name = "zolty", .synopsis = {"[OPTION]"}, .summary = "The machine."};

struct Parsed {
  CommandLine line;
  std::string out;
  std::string err;
};

Parsed ParseWords(const Program& program, std::initializer_list<std::string> words) {
  std::vector<std::string> storage{std::string(program.name)};
  storage.insert(storage.end(), words);
  std::vector<char*> argv;
  for (std::string& word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  Parsed run{Parse(program, static_cast<int>(storage.size()), argv.data(), out, err), "", ""};
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(CommandLine, HelpIsTheUsageOnStandardOutput) {
  const Parsed run = ParseWords(Recorder, {"--help"});
  EXPECT_EQ(run.line.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Usage: record [OPTION]... SCRIPT...\n"
            "Runs key scripts and writes their recordings.\n"
            "\n"
            "Options:\n"
            "      --font=FILE   the console font of the screenshots\n"
            "  -o, --out=FOLDER  where the files go\n"
            "      --quiet       say nothing\n"
            "      --help        show this help and exit\n"
            "      --version     show the version and exit\n");
}

TEST(CommandLine, VersionIsTheNameAndTheVersion) {
  const Parsed run = ParseWords(NoArguments, {"--version"});
  EXPECT_EQ(run.line.exit_status, 0);
  EXPECT_EQ(run.out, "zolty " + std::string(Version()) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(Version().empty());
}

TEST(CommandLine, HelpWinsOverTheRestOfTheLine) {
  EXPECT_EQ(ParseWords(Recorder, {"--help", "--bogus"}).line.exit_status, 0);
  EXPECT_EQ(ParseWords(NoArguments, {"extra", "--help"}).line.exit_status, 0)
      << "options are found after operands too";
  EXPECT_EQ(ParseWords(NoArguments, {"--vers"}).out, "zolty " + std::string(Version()) + "\n")
      << "a long option may be abbreviated";
}

TEST(CommandLine, WrongCommandLinesSayWhatIsWrongOnStandardError) {
  struct Case {
    const Program& program;
    std::initializer_list<std::string> words;
    const char* error_line;
  };
  const Case cases[] = {
      {NoArguments, {"--bogus"}, "zolty: unrecognized option '--bogus'"},
      {NoArguments, {"-x"}, "zolty: invalid option -- 'x'"},
      {NoArguments, {"request"}, "zolty: extra operand 'request'"},
      {NoArguments, {"--help=all"}, "zolty: option '--help' doesn't allow an argument"},
      {NoArguments, {"--", "--help"}, "zolty: extra operand '--help'"},
      {Recorder, {"a.keys", "--out"}, "record: option '--out' requires an argument"},
      {Recorder, {"a.keys", "-o"}, "record: option '--out' requires an argument"},
      {Recorder, {"--quiet"}, "record: missing operand"},
      {Recorder, {"--q=1", "a.keys"}, "record: option '--quiet' doesn't allow an argument"},
  };
  for (const Case& c : cases) {
    const Parsed run = ParseWords(c.program, c.words);
    SCOPED_TRACE(c.error_line);
    EXPECT_EQ(run.line.exit_status, UsageError);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              std::string(c.error_line) + "\nTry '" + std::string(c.program.name) + " --help'.\n");
  }
}

TEST(CommandLine, AnAmbiguousAbbreviationIsNamedSo) {
  const Option options[] = {{"verbose", "", "say more"}};
  const Program program{.name = "tool", .summary = "A tool.", .options = options};
  const Parsed run = ParseWords(program, {"--ver"});
  EXPECT_EQ(run.line.exit_status, UsageError);
  EXPECT_EQ(run.err, "tool: option '--ver' is ambiguous\nTry 'tool --help'.\n");
}

TEST(CommandLine, TheProgramGetsItsOptionsAndOperandsInOrder) {
  const Parsed run = ParseWords(
      Recorder, {"a.keys", "--font=f.psf", "-o", "out", "b.keys", "--out", "last", "--quiet"});
  EXPECT_FALSE(run.line.exit_status);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(run.line.operands, (std::vector<std::string>{"a.keys", "b.keys"}));
  EXPECT_EQ(run.line.options.size(), 4u);
  EXPECT_EQ(run.line.Value("font"), "f.psf");
  EXPECT_EQ(run.line.Value("out"), "last") << "the last use counts";
  EXPECT_TRUE(run.line.Has("quiet"));
  EXPECT_FALSE(ParseWords(Recorder, {"a.keys"}).line.Has("quiet"));
  EXPECT_EQ(ParseWords(Recorder, {"a.keys"}).line.Value("out", "."), ".");
}

TEST(CommandLine, NoArgumentsAtAllIsAPlainStart) {
  const Parsed run = ParseWords(NoArguments, {});
  EXPECT_FALSE(run.line.exit_status);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_TRUE(run.line.operands.empty());
}

TEST(CommandLine, ParsesAfreshEachTime) {
  EXPECT_EQ(ParseWords(NoArguments, {"--bogus"}).line.exit_status, UsageError);
  EXPECT_FALSE(ParseWords(NoArguments, {}).line.exit_status);
  EXPECT_EQ(ParseWords(Recorder, {"x", "-o", "y"}).line.Value("out"), "y");
}

TEST(CommandLine, FailAfterParsingLooksTheSame) {
  std::ostringstream err;
  EXPECT_EQ(Fail(Recorder, "bad number '1x'", err), UsageError);
  EXPECT_EQ(err.str(), "record: bad number '1x'\nTry 'record --help'.\n");
}

}  // namespace
}  // namespace cli
