// zolty-door: the program that the SSH server starts for each caller of the
// door's user; or, with --check, the report on the installed set-up.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "door/door_log.h"
#include "door/server_parent.h"
#include "door/session.h"
#include "door/settings.h"
#include "door/setup_check.h"

namespace {

constexpr cli::Option Options[] = {
    {"config", "FILE", "the door's settings (default /etc/zolty-door.conf)"},
    {"check", "", "report what the installed set-up lacks, and exit"},
    {"user", "NAME", "the door's system user for --check (default zolty)"},
    {"sshd-config", "FILE", "the SSH server's settings file for --check"},
    {"recover", "", "spool the whole requests that sessions cut short left behind, and exit"},
};

// Settings that the command line names must exist; the usual file may not.
constexpr int BadConfigStatus = 2;

int RunDoor(const std::string& config_path, bool named) {
  const door::SettingsRead read = door::ReadSettings(config_path, !named);
  door::OpenDoorLog(read.settings.log, read.settings.work);
  // Started any other way (su, login, a console), the caller's address in
  // the environment is whatever the one who started it chose.
  if (const std::string parent = door::ParentProgram(); !door::IsSshServer(parent)) {
    door::LogLine("refused: not started by the SSH server (by " +
                  (parent.empty() ? std::string("an unknown program") : parent) + ")");
    std::fputs("The door opens only to callers of its SSH server.\r\n", stdout);
    return 1;
  }
  if (!read.error.empty()) {
    door::LogLine("refused: " + read.error);
    std::fputs("The door is closed for now. Please call again later.\r\n", stdout);
    return read.file_found ? 1 : BadConfigStatus;
  }
  return door::RunSession(read.settings);
}

int Recover(const std::string& config_path, bool named) {
  const door::SettingsRead read = door::ReadSettings(config_path, !named);
  if (!read.error.empty()) {
    std::fprintf(stderr, "zolty-door: %s\n", read.error.c_str());
    return read.file_found ? 1 : BadConfigStatus;
  }
  door::OpenDoorLog(read.settings.log, read.settings.work);
  door::SetLogPeer("no one (the server's start)");
  return door::RecoverSessions(read.settings);
}

}  // namespace

int main(int argc, char** argv) {
  // As the door user's login shell the server runs "zolty-door -c COMMAND",
  // the command being the caller's: it is never read.
  if (argc >= 2 && std::strcmp(argv[1], "-c") == 0) return RunDoor(door::DefaultConfigPath, false);

  const cli::Program door_program{
      .name = "zolty-door",
      .synopsis = {"[--config=FILE]", "--check [--config=FILE] [--user=NAME] [--sshd-config=FILE]",
                   "--recover [--config=FILE]"},
      .summary = "Runs zolty for one caller of the SSH server and spools the finished request.",
      .options = Options,
  };
  const cli::CommandLine line = cli::Parse(door_program, argc, argv);
  if (line.exit_status) return *line.exit_status;
  const std::string config_path = line.Value("config", door::DefaultConfigPath);
  const bool named = line.Has("config");
  if (line.Has("recover")) return Recover(config_path, named);
  if (!line.Has("check")) return RunDoor(config_path, named);
  door::CheckTarget check;
  check.config_path = config_path;
  check.config_named = named;
  check.user = line.Value("user", "zolty");
  check.sshd_config = line.Value("sshd-config");
  const door::CheckResult result = door::CheckSetup(check, std::cout);
  return result == door::CheckResult::Ok         ? 0
         : result == door::CheckResult::NoConfig ? BadConfigStatus
                                                 : 1;
}
