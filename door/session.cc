#include "door/session.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "door/bounded_file.h"
#include "door/caller_environment.h"
#include "door/door_log.h"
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

// What an earlier session in this place left behind when it was killed.
void RemoveLeftovers(const std::string& work, int slot) {
  const std::string prefix = "session-" + std::to_string(slot) + "-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(work, error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// The request zolty left, if it is one whole request: the file itself,
// never what a link of that name points to.
std::optional<std::string> FinishedRequest(const std::string& directory) {
  const FileRead read =
      ReadBoundedFile(directory + "/" + std::string(requester::RequestFileName), RequestMaxBytes);
  if (!read.error.empty() || !IsCompleteRequest(read.bytes)) return std::nullopt;
  return read.bytes;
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
  const SlotTaken taken =
      TakeSlot(settings.work, static_cast<long>(settings.sessions), CallerAddress(peer),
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
  RemoveLeftovers(settings.work, slot->number);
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
  bool lost = false;
  if (!request) {
    LogLine(ending + "; no complete request, nothing spooled");
  } else if (const Delivery delivery = DeliverRequest(settings.spool, *request, peer);
             delivery.error.empty()) {
    LogLine(ending + "; request spooled as " + delivery.name);
  } else {
    LogLine(ending + "; the request could not be spooled: " + delivery.error);
    lost = true;
  }
  std::error_code ignored;
  fs::remove_all(directory, ignored);

  if (outcome.end == ZoltyEnd::TimeLimit)
    Tell("The door's time limit of " + std::to_string(settings.wall_time_s) + " s is up.");
  if (outcome.end == ZoltyEnd::Idle)
    Tell("No key for " + std::to_string(settings.idle_s) + " s: the door has ended the session.");
  if (lost && outcome.end != ZoltyEnd::Hangup)
    Tell(
        "Your request could not be delivered: the door's spool is full or closed. "
        "Please call again later.");
  return 0;
}

}  // namespace door
