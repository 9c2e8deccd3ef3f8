// zolty-spool: the artist's view of the door's spool. Lists the requests,
// newest first, with the time and the caller's address; shows them; marks
// them done. Plain text, so that it pipes.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "door/request_text.h"
#include "door/settings.h"
#include "door/spool.h"

namespace {

constexpr const char* Usage =
    "Usage: zolty-spool [--config FILE | --spool DIR] [list] [--done]\n"
    "       zolty-spool [--config FILE | --spool DIR] read [--done] [--raw] NAME...\n"
    "       zolty-spool [--config FILE | --spool DIR] done NAME...\n"
    "The requests that came in through zolty-door. list: one line each, newest\n"
    "first: name, time (UTC), caller's address, alias, tab-separated. read: the\n"
    "request's time, caller and ten lines (--raw: the file's bytes as they are).\n"
    "done: moves requests out of the list into done/. A NAME may be cut short\n"
    "to any beginning that only one request has.\n"
    "  --config FILE  the door's settings (default /etc/zolty-door.conf)\n"
    "  --spool DIR    the spool itself, instead of the settings' one\n"
    "  --done         the requests marked done, instead of the new ones\n";

// The one request whose name begins with prefix, or an error on stderr.
std::optional<std::string> OneRequest(const std::string& spool, std::string_view folder,
                                      const std::string& prefix) {
  const auto names = door::MatchRequests(spool, folder, prefix);
  if (names.size() == 1) return names.front();
  std::fprintf(stderr, "zolty-spool: %s: %s\n", prefix.c_str(),
               names.empty() ? "no such request" : "more than one request begins so");
  return std::nullopt;
}

int List(const std::string& spool, std::string_view folder) {
  for (const door::SpooledRequest& request : door::ListRequests(spool, folder))
    std::cout << request.name << '\t' << request.time << '\t' << request.peer << '\t'
              << door::AnswerText(request.request, 0) << '\n';
  return 0;
}

int Read(const std::string& spool, std::string_view folder, bool raw,
         const std::vector<std::string>& names) {
  int status = 0;
  bool first = true;
  for (const std::string& prefix : names) {
    const auto name = OneRequest(spool, folder, prefix);
    if (!name) {
      status = 1;
      continue;
    }
    for (const door::SpooledRequest& request : door::ListRequests(spool, folder)) {
      if (request.name != *name) continue;
      if (raw) {
        std::cout << request.request;
        continue;
      }
      if (!first) std::cout << '\n';
      first = false;
      std::cout << "request: " << request.name << "\ntime: " << request.time
                << "\npeer: " << request.peer << "\n\n"
                << door::RequestAsText(request.request);
    }
  }
  return status;
}

int Done(const std::string& spool, const std::vector<std::string>& names) {
  int status = 0;
  for (const std::string& prefix : names) {
    const auto name = OneRequest(spool, door::SpoolNew, prefix);
    if (!name) {
      status = 1;
      continue;
    }
    if (const std::string error = door::MarkDone(spool, *name); !error.empty()) {
      std::fprintf(stderr, "zolty-spool: %s\n", error.c_str());
      status = 1;
      continue;
    }
    std::cout << "done: " << *name << '\n';
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string config_path = door::DefaultConfigPath;
  std::string spool;
  bool done_folder = false;
  bool raw = false;
  const option options[] = {
      {"config", required_argument, nullptr, 'f'},
      {"spool", required_argument, nullptr, 's'},
      {"done", no_argument, nullptr, 'd'},
      {"raw", no_argument, nullptr, 'r'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  for (int option = 0; (option = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    switch (option) {
      case 'f':
        config_path = optarg;
        break;
      case 's':
        spool = optarg;
        break;
      case 'd':
        done_folder = true;
        break;
      case 'r':
        raw = true;
        break;
      case 'h':
        std::fputs(Usage, stdout);
        return 0;
      case 'v':
        std::puts("zolty-spool " DOOR_VERSION);
        return 0;
      default:
        std::fputs(Usage, stderr);
        return 2;
    }
  }
  if (spool.empty()) {
    const door::SettingsRead read = door::ReadSettings(config_path);
    if (!read.error.empty()) {
      std::fprintf(stderr, "zolty-spool: %s\n", read.error.c_str());
      return 1;
    }
    spool = read.settings.spool;
  }
  const std::string command = optind < argc ? argv[optind++] : "list";
  const std::vector<std::string> names(argv + optind, argv + argc);
  const std::string_view folder = done_folder ? door::SpoolDone : door::SpoolNew;
  if (command == "list" && names.empty()) return List(spool, folder);
  if (command == "read" && !names.empty()) return Read(spool, folder, raw, names);
  if (command == "done" && !names.empty() && !done_folder) return Done(spool, names);
  std::fputs(Usage, stderr);
  return 2;
}
