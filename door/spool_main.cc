// zolty-spool: the artist's view of the door's spool. Lists the requests,
// newest first, with the time and the caller's address; shows them; marks
// them done. Plain text, so that it pipes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "door/keep_request.h"
#include "door/request_text.h"
#include "door/settings.h"
#include "door/spool.h"

namespace {

constexpr cli::Option Options[] = {
    {"config", "FILE", "the door's settings, for the spool's place (default /etc/zolty-door.conf)"},
    {"spool", "DIR", "the spool itself, instead of the settings' one"},
    {"done", "", "the requests marked done, instead of the new ones"},
    {"raw", "", "read: the request file's bytes as they are"},
};

const cli::Program SpoolProgram{
    .name = "zolty-spool",
    .synopsis = {"[--config=FILE | --spool=DIR] [list] [--done]",
                 "[--config=FILE | --spool=DIR] read [--done] [--raw] NAME...",
                 "[--config=FILE | --spool=DIR] done NAME...",
                 "[--config=FILE] mail [--done] NAME..."},
    .summary =
        "The requests that came in through zolty-door. list: name, time (UTC), caller's "
        "address and alias, tab-separated, newest first; read: a request's time, caller "
        "and ten lines; done: out of the list into done/; mail: to the settings' mail_to again. A "
        "NAME may be any beginning "
        "that only one request has.",
    .options = Options,
    .max_operands = cli::Program::Unlimited,
};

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
  int status = 0;
  for (const door::SpooledRequest& request : door::ListRequests(spool, folder)) {
    if (!request.error.empty()) {
      std::cout.flush();
      std::fprintf(stderr, "zolty-spool: %s\n", request.error.c_str());
      status = 1;
      continue;
    }
    std::cout << request.name << '\t' << request.time << '\t' << request.peer << '\t'
              << door::AnswerText(request.request, 0) << '\n';
  }
  return status;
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
      if (!request.error.empty()) {
        std::fprintf(stderr, "zolty-spool: %s\n", request.error.c_str());
        status = 1;
        continue;
      }
      if (raw) {
        std::cout << request.request;
        continue;
      }
      if (!first) std::cout << '\n';
      first = false;
      std::cout << door::ShownRequest(request.name, request.time, request.peer, request.request);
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

int Mail(const door::Settings& settings, std::string_view folder,
         const std::vector<std::string>& names) {
  if (settings.mail_to.empty()) {
    std::fprintf(stderr, "zolty-spool: the settings give no mail_to\n");
    return 1;
  }
  int status = 0;
  for (const std::string& prefix : names) {
    const auto name = OneRequest(settings.spool, folder, prefix);
    if (!name) {
      status = 1;
      continue;
    }
    if (const std::string error = door::MailSpooledRequest(settings, folder, *name);
        !error.empty()) {
      std::fprintf(stderr, "zolty-spool: %s: %s\n", name->c_str(), error.c_str());
      status = 1;
      continue;
    }
    std::cout << "mailed: " << *name << " to " << settings.mail_to << '\n';
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::CommandLine line = cli::Parse(SpoolProgram, argc, argv);
  if (line.exit_status) return *line.exit_status;
  std::string spool = line.Value("spool");
  door::Settings settings;
  if (spool.empty() || line.Has("config")) {
    const door::SettingsRead read =
        door::ReadSettings(line.Value("config", door::DefaultConfigPath), !line.Has("config"));
    if (!read.error.empty()) {
      std::fprintf(stderr, "zolty-spool: %s\n", read.error.c_str());
      return read.file_found ? 1 : 2;
    }
    settings = read.settings;
    if (spool.empty()) spool = settings.spool;
  }
  settings.spool = spool;
  const std::string command = line.operands.empty() ? "list" : line.operands.front();
  const std::vector<std::string> names(line.operands.begin() + (line.operands.empty() ? 0 : 1),
                                       line.operands.end());
  const bool done_folder = line.Has("done");
  const std::string_view folder = done_folder ? door::SpoolDone : door::SpoolNew;
  if (command == "list" && names.empty()) return List(spool, folder);
  if (command == "read" && !names.empty()) return Read(spool, folder, line.Has("raw"), names);
  if (command == "done" && !names.empty() && !done_folder) return Done(spool, names);
  if (command == "mail" && !names.empty()) return Mail(settings, folder, names);
  return cli::Fail(SpoolProgram, "'" + command + "' with " + std::to_string(names.size()) +
                                     " names is not a command of zolty-spool");
}
