#include "door/session.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "door/bounded_file.h"
#include "door/caller_environment.h"
#include "door/door_log.h"
#include "door/keep_request.h"
#include "door/request_check.h"
#include "door/session_slots.h"
#include "door/spool.h"
#include "door/zolty_process.h"
#include "requester/request_form.h"

namespace door {
namespace {

namespace fs = std::filesystem;

// A line to the caller's terminal, where the door speaks for itself (before
// zolty starts or after it has ended, never on zolty's screen).
void Tell(std::string_view line) {
  const std::string text = std::string(line) + "\r\n";
  [[maybe_unused]] const ssize_t wrote = write(STDOUT_FILENO, text.data(), text.size());
}

// The request zolty left, if it is one whole request: the file itself,
// never what a link of that name points to.
std::optional<std::string> FinishedRequest(const std::string& directory) {
  const FileRead read =
      ReadBoundedFile(directory + "/" + std::string(requester::RequestFileName), RequestMaxBytes);
  if (!read.error.empty() || !IsCompleteRequest(read.bytes)) return std::nullopt;
  return read.bytes;
}

// The place of a session's folder, from its name "session-N-XXXXXX".
std::optional<int> FolderPlace(const std::string& name) {
  constexpr std::string_view Prefix = "session-";
  if (!name.starts_with(Prefix)) return std::nullopt;
  const auto dash = name.find('-', Prefix.size());
  const std::string digits = name.substr(Prefix.size(), dash - Prefix.size());
  if (dash == std::string::npos || digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(digits);
}

// What an earlier session in this place left behind when it was killed: a
// whole request there is spooled (and mailed) for its caller, the rest goes.
void RecoverLeftovers(const Settings& settings, int slot, const std::string& previous_peer) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(settings.work, error)) {
    const std::string name = entry.path().filename().string();
    if (FolderPlace(name) != slot) continue;
    std::error_code ignored;
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      if (const auto request = FinishedRequest(entry.path().string())) {
        const std::string peer = previous_peer.empty() ? "unknown" : previous_peer;
        KeepRequest(settings, *request, peer,
                    "the request of a session cut short in place " + std::to_string(slot) +
                        " (a caller from " + peer + ") recovered");
      }
    }
    fs::remove_all(entry.path(), ignored);
  }
}

// Why a request could not be kept, in the caller's words.
std::string LostBecause(const std::string& error) {
  static constexpr std::pair<std::string_view, std::string_view> Reasons[] = {
      {"No space left", "the door's disk is full"},
      {"Disk quota", "the door's disk is full"},
      {"Read-only", "the door's spool is closed for now"},
      {"Permission denied", "the door's spool is closed for now"},
  };
  for (const auto& [said, meaning] : Reasons)
    if (error.find(said) != std::string::npos) return std::string(meaning);
  return "the door's spool could not take it";
}

std::string EndText(const ZoltyOutcome& outcome, const Settings& settings) {
  switch (outcome.end) {
    case ZoltyEnd::Ended:
      return "zolty ended (" + StatusText(outcome.status) + ")";
    case ZoltyEnd::Hangup:
      return "the caller hung up";
    case ZoltyEnd::Stopped:
      return "the server ended the session";
    case ZoltyEnd::TimeLimit:
      return "over its time limit of " + std::to_string(settings.wall_time_s) + " s, ended";
    case ZoltyEnd::Idle:
      return "no key for " + std::to_string(settings.idle_s) + " s, ended";
  }
  return "";
}

}  // namespace

int RunSession(const Settings& settings) {
  const std::string peer = CallerPeer(std::getenv("SSH_CONNECTION"), std::getenv("SSH_CLIENT"));
  SetLogPeer(peer);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Tell("The door needs a terminal: call it with ssh -t.");
    LogLine("refused: no terminal");
    return 1;
  }
  umask(007);
  if (const std::string error = MakeSpoolFolders(settings.spool); !error.empty()) {
    Tell("The door is closed for now. Please call again later.");
    LogLine("refused: the spool cannot be used: " + error);
    return 1;
  }
  const SlotTaken taken = TakeSlot(settings.work, static_cast<long>(settings.sessions), peer,
                                   static_cast<long>(settings.places_per_address));
  if (taken.refusal == SlotRefusal::AddressFull) {
    const std::string places = std::to_string(settings.places_per_address);
    Tell("Your address already holds " + places +
         " of the door's places, as many as one address may. Please call again later.");
    LogLine("refused: the address already holds " + places + " places");
    return 1;
  }
  if (!taken.slot) {
    Tell("The door is full: all " + std::to_string(settings.sessions) +
         " places are taken. Please call again later.");
    LogLine("refused: all " + std::to_string(settings.sessions) + " places are taken");
    return 1;
  }
  const Slot* slot = &*taken.slot;
  RecoverLeftovers(settings, slot->number, taken.previous_peer);
  std::string pattern = settings.work + "/session-" + std::to_string(slot->number) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    Tell("The door is closed for now. Please call again later.");
    LogLine("refused: no session directory in " + settings.work);
    return 1;
  }
  const std::string directory = pattern;
  RemoveStaleTmp(settings.spool);
  LogLine("started in place " + std::to_string(slot->number));

  const ZoltyOutcome outcome = RunZoltyProcess(settings, directory);
  if (outcome.start_error != 0) {
    LogLine("zolty could not be started: " + ZoltyPath(settings) + ": " +
            std::strerror(outcome.start_error));
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    Tell("The door is closed for now. Please call again later.");
    return 1;
  }
  const std::string ending = EndText(outcome, settings);
  const auto request = FinishedRequest(directory);
  std::optional<Kept> kept;
  if (!request) {
    LogLine(ending + "; no complete request, nothing spooled");
  } else {
    kept = KeepRequest(settings, *request, peer, ending);
  }
  std::error_code ignored;
  fs::remove_all(directory, ignored);

  if (outcome.end == ZoltyEnd::TimeLimit)
    Tell("The door's time limit of " + std::to_string(settings.wall_time_s) + " s is up.");
  if (outcome.end == ZoltyEnd::Idle)
    Tell("No key for " + std::to_string(settings.idle_s) + " s: the door has ended the session.");
  // One line under zolty's last screen: what became of the request.
  if (kept && outcome.end != ZoltyEnd::Hangup) {
    if (kept->name.empty())
      Tell("Your request could not be kept: " + LostBecause(kept->error) +
           ". Please call again later.");
    else if (kept->mailed.value_or(false))
      Tell("Your request was kept and mailed as " + kept->name + ".");
    else
      Tell("Your request was kept as " + kept->name + ".");
  }
  return 0;
}

int RecoverSessions(const Settings& settings) {
  std::error_code error;
  std::vector<int> places;
  for (const auto& entry : fs::directory_iterator(settings.work, error))
    if (const auto place = FolderPlace(entry.path().filename().string())) places.push_back(*place);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  for (const int place : places) {
    const SlotTaken taken = TakeFreeSlot(settings.work, place);
    // A place in use is its session's own.
    if (!taken.slot) continue;
    RecoverLeftovers(settings, place, taken.previous_peer);
    close(taken.slot->lock_fd);
  }
  if (error) {
    LogLine("recovery: " + settings.work + ": " + error.message());
    return 1;
  }
  return 0;
}

}  // namespace door
