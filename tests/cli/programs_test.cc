// The programs' command lines as a user meets them: run with arguments,
// standard output and error caught apart, standard input not a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

extern char** environ;

namespace {

struct Outcome {
  int exit_status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
  std::string dir_template = (std::filesystem::temp_directory_path() / "cli_test.XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(dir_template.data());
  const std::string out_path = dir / "out";
  const std::string err_path = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Outcome outcome;
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = Slurp(out_path);
  outcome.err = Slurp(err_path);
  std::filesystem::remove_all(dir);
  return outcome;
}

struct Program {
  const char* name;
  const char* path;
  const char* file;   // what it writes
  const char* leave;  // the help's way out
};

const Program Programs[] = {
    {"zolty", ZOLTY, "zolty.req", "To leave, press \"*\" until the menu shows Exit, then Enter."},
    {"tormex", TORMEX, "tormex.app", "To leave before the form, press Esc right after a beep"},
};

TEST(ProgramCommandLine, HelpGoesToStandardOutputWithExitStatusZero) {
  for (const Program& program : Programs) {
    const std::string name = program.name;
    SCOPED_TRACE(name);
    const Outcome outcome = RunProgram(program.path, {"--help"});
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.starts_with("Usage: " + name + " [--help | --version]\n"))
        << outcome.out;
    EXPECT_NE(outcome.out.find("--version  show the version and exit\n"), std::string::npos);
    EXPECT_NE(outcome.out.find(program.leave), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(std::string(program.file) + " in the current directory"),
              std::string::npos)
        << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("\nSee " + name + "(6).\n")) << outcome.out;
  }
}

TEST(ProgramCommandLine, VersionIsTheNameAndTheVersion) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.name);
    const Outcome outcome = RunProgram(program.path, {"--version"});
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.out, std::string(program.name) + " " + std::string(cli::Version()) + "\n");
    EXPECT_EQ(outcome.err, "");
  }
}

// The programs read no command line: with any arguments but --help or
// --version alone they start as without them. Standard input is not a
// terminal, so the start stops at the terminal check.
TEST(ProgramCommandLine, AnyOtherArgumentsAreIgnoredAndTheProgramStarts) {
  const std::vector<std::vector<std::string>> lines = {
      {},     {"foo"},           {"zolty.req"},           {"--colour"},    {"--he"},
      {"-h"}, {"--help", "foo"}, {"--version", "--help"}, {"--version=1"}, {"--", "x"},
  };
  for (const Program& program : Programs) {
    const std::string name = program.name;
    for (const std::vector<std::string>& line : lines) {
      std::string words;
      for (const std::string& word : line) words += " " + word;
      SCOPED_TRACE(name + words);
      const Outcome outcome = RunProgram(program.path, line);
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, name + ": standard input and output must be a terminal\n");
    }
  }
}

}  // namespace
