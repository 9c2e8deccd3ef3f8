// zolty-door: the program that the SSH server starts for each caller of the
// door's user; or, with --check, the report on the installed set-up.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "door/door_log.h"
#include "door/session.h"
#include "door/settings.h"
#include "door/setup_check.h"

namespace {

constexpr const char* Usage =
    "Usage: zolty-door [--config FILE]\n"
    "       zolty-door --check [--config FILE] [--user NAME] [--sshd-config FILE]\n"
    "Runs zolty for one caller of the SSH server and spools the finished request;\n"
    "with --check, reports what the installed set-up lacks.\n"
    "  --config FILE       the door's settings (default /etc/zolty-door.conf)\n"
    "  --check             check the set-up: settings, zolty, user, folders, sshd\n"
    "  --user NAME         the door's system user for --check (default zolty)\n"
    "  --sshd-config FILE  the server's settings file for --check\n"
    "  --help, --version\n";

int RunDoor(const std::string& config_path) {
  const door::SettingsRead read = door::ReadSettings(config_path);
  door::OpenDoorLog(read.settings.log);
  if (!read.error.empty()) {
    door::LogLine("refused: " + read.error);
    std::fputs("The door is closed for now. Please call again later.\r\n", stdout);
    return 1;
  }
  return door::RunSession(read.settings);
}

}  // namespace

int main(int argc, char** argv) {
  // As the door user's login shell the server runs "zolty-door -c COMMAND",
  // the command being the caller's: it is never read.
  if (argc >= 2 && std::strcmp(argv[1], "-c") == 0) return RunDoor(door::DefaultConfigPath);

  door::CheckTarget check;
  check.config_path = door::DefaultConfigPath;
  check.user = "zolty";
  bool checking = false;
  const option options[] = {
      {"config", required_argument, nullptr, 'f'},
      {"check", no_argument, nullptr, 'k'},
      {"user", required_argument, nullptr, 'u'},
      {"sshd-config", required_argument, nullptr, 's'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  for (int option = 0; (option = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    switch (option) {
      case 'f':
        check.config_path = optarg;
        break;
      case 'k':
        checking = true;
        break;
      case 'u':
        check.user = optarg;
        break;
      case 's':
        check.sshd_config = optarg;
        break;
      case 'h':
        std::fputs(Usage, stdout);
        return 0;
      case 'v':
        std::puts("zolty-door " DOOR_VERSION);
        return 0;
      default:
        std::fputs(Usage, stderr);
        return 2;
    }
  }
  if (optind != argc) {
    std::fputs(Usage, stderr);
    return 2;
  }
  if (checking) return door::CheckSetup(check, std::cout) ? 0 : 1;
  return RunDoor(check.config_path);
}
