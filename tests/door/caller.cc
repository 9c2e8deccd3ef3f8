#include "tests/door/caller.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace door_test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Caller::Caller(const DoorServer& server, const std::vector<std::string>& options,
               const std::vector<std::string>& command)
    : terminal_(25, 80, pc::ColourDepth::Palette256) {
  const bool no_terminal = std::find(options.begin(), options.end(), "-T") != options.end();
  std::vector<std::string> words = {"ssh",
                                    no_terminal ? "-q" : "-tt",
                                    "-q",
                                    "-F",
                                    "/dev/null",
                                    "-i",
                                    server.ClientKey(),
                                    "-o",
                                    "IdentitiesOnly=yes",
                                    "-o",
                                    "UserKnownHostsFile=/dev/null",
                                    "-o",
                                    "StrictHostKeyChecking=no",
                                    "-o",
                                    "BatchMode=yes",
                                    "-o",
                                    "SendEnv=LC_ALL",
                                    "-p",
                                    std::to_string(server.Port())};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(server.User() + "@127.0.0.1");
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp("ssh", argv.data());
    _exit(127);
  }
}

Caller::~Caller() {
  if (child_ > 0 && !ended_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  close(master_);
}

void Caller::Take() {
  while (!hung_up_) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return;
    char bytes[8192];
    const ssize_t got = read(master_, bytes, sizeof bytes);
    if (got <= 0) {
      hung_up_ = true;
      return;
    }
    const std::string_view chunk(bytes, static_cast<std::size_t>(got));
    received_ += chunk;
    terminal_.Feed(chunk);
    const std::string answers = terminal_.TakeAnswers();
    if (!answers.empty()) Send(answers);
  }
}

bool Caller::PumpUntil(const std::function<bool()>& done, int seconds) {
  return PumpAll({this}, done, seconds);
}

void Caller::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = write(master_, bytes.data(), bytes.size());
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

bool Caller::RowStartsWith(int row, std::string_view text) const {
  return terminal_.RowText(row - 1).starts_with(text);
}

bool Caller::Shows(std::string_view text) const {
  for (int row = 0; row < 25; ++row)
    if (terminal_.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

bool Caller::Asking(std::string_view prompt) const {
  const std::string question = std::string(prompt) + "? ";
  return terminal_.CursorVisible() && RowStartsWith(terminal_.CursorRow() + 1, question) &&
         terminal_.CursorColumn() == static_cast<int>(question.size());
}

bool Caller::Ended() {
  if (ended_) return true;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return false;
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  Take();
  return true;
}

bool Caller::WaitForEnd(int seconds) {
  return PumpUntil([&] { return Ended(); }, seconds);
}

void Caller::Kill(int signal) {
  if (child_ > 0 && !ended_) kill(child_, signal);
}

bool PumpAll(std::vector<Caller*> callers, const std::function<bool()>& done, int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  std::vector<pollfd> ready(callers.size());
  while (!done()) {
    if (Clock::now() >= until) return false;
    for (std::size_t i = 0; i < callers.size(); ++i) ready[i] = {callers[i]->Fd(), POLLIN, 0};
    if (poll(ready.data(), ready.size(), 10) <= 0) continue;
    for (std::size_t i = 0; i < callers.size(); ++i)
      if (ready[i].revents != 0) callers[i]->Take();
  }
  return true;
}

}  // namespace door_test
