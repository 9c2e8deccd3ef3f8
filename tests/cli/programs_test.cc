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
};

const Program Programs[] = {{"zolty", ZOLTY}, {"tormex", TORMEX}};

TEST(ProgramCommandLine, HelpGoesToStandardOutputWithExitStatusZero) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.name);
    const Outcome outcome = RunProgram(program.path, {"--help"});
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.starts_with("Usage: " + std::string(program.name) + " [OPTION]\n"))
        << outcome.out;
    EXPECT_NE(outcome.out.find("--version  show the version and exit\n"), std::string::npos);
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

TEST(ProgramCommandLine, AnUnknownOptionOrAnyArgumentIsAnErrorNotAStart) {
  for (const Program& program : Programs) {
    const std::string name = program.name;
    SCOPED_TRACE(name);
    const Outcome option = RunProgram(program.path, {"--colour"});
    EXPECT_EQ(option.exit_status, 2);
    EXPECT_EQ(option.out, "");
    EXPECT_EQ(option.err, name + ": unrecognized option '--colour'\nTry '" + name + " --help'.\n");
    const Outcome operand = RunProgram(program.path, {"zolty.req"});
    EXPECT_EQ(operand.exit_status, 2);
    EXPECT_EQ(operand.err, name + ": extra operand 'zolty.req'\nTry '" + name + " --help'.\n");
  }
}

TEST(ProgramCommandLine, WithoutOptionsTheProgramStartsAsBefore) {
  // Standard input is not a terminal, so the start stops at the terminal check.
  for (const Program& program : Programs) {
    const std::string name = program.name;
    SCOPED_TRACE(name);
    const Outcome outcome = RunProgram(program.path, {});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, name + ": standard input and output must be a terminal\n");
  }
}

}  // namespace
