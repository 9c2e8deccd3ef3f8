#include "platform/scripted/scripted_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pc {

std::string Snapshot::Row(int row) const {
  std::string text;
  for (int column = 0; column < ScreenColumns; ++column) {
    text.push_back(static_cast<char>(Char(row, column)));
  }
  return text;
}

std::string Snapshot::TrimmedRow(int row) const {
  std::string text = Row(row);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string Snapshot::Text() const {
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    for (const char c : TrimmedRow(row)) {
      text.push_back(static_cast<unsigned char>(c) < 32 ? '.' : c);
    }
    text.push_back('\n');
  }
  text += "cursor " + std::to_string(cursor.row + 1) + "," + std::to_string(cursor.column + 1) +
          (cursor.visible ? " shown" : " hidden") + "\n";
  return text;
}

Snapshot Snapshot::Of(const Display& display, std::int64_t time_ns) {
  Snapshot snapshot;
  snapshot.time_ns = time_ns;
  snapshot.mode = display.Mode();
  const VideoBuffer& buffer = display.Current();
  const std::size_t shown = std::min(ShownBytes, buffer.Size());
  snapshot.cells.assign(buffer.Data(), buffer.Data() + shown);
  snapshot.cells.resize(ShownBytes, 0);
  snapshot.cursor = display.Cursor();
  return snapshot;
}

ScriptedBackend::ScriptedBackend() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pc-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  directory_ = pattern;
  directory_fd_ = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0) throw std::runtime_error("cannot open " + directory_);
}

ScriptedBackend::~ScriptedBackend() {
  if (directory_fd_ >= 0) close(directory_fd_);
  std::error_code ignored;
  // Files a test made read-only must still go.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(directory_, ignored);
}

void ScriptedBackend::Schedule(InputEvent event) {
  // After the events already scheduled for its time, so that keys go down
  // in the order the script gives them.
  const auto at = std::upper_bound(
      timed_.begin(), timed_.end(), event.time_ns,
      [](std::int64_t time, const InputEvent& other) { return time < other.time_ns; });
  timed_.insert(at, event);
}

void ScriptedBackend::KeyAt(std::int64_t time_ns, Keystroke keystroke) {
  Schedule({InputEvent::Kind::Key, keystroke, 0, time_ns});
}

void ScriptedBackend::KeyAt(std::int64_t time_ns, Key key, Modifiers modifiers) {
  if (IsModifierKey(key)) return ModifierAt(time_ns);
  if (const auto keystroke = KeystrokeFor(key, modifiers)) KeyAt(time_ns, *keystroke);
}

void ScriptedBackend::KeyAtNextWait(Keystroke keystroke) {
  next_wait_.push_back({InputEvent::Kind::Key, keystroke, 0, 0});
}

void ScriptedBackend::KeyAtNextWait(Key key, Modifiers modifiers) {
  if (const auto keystroke = KeystrokeFor(key, modifiers)) KeyAtNextWait(*keystroke);
}

void ScriptedBackend::TypeAtNextWait(std::string_view text) {
  for (const char c : text) KeyAtNextWait(KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
}

void ScriptedBackend::TypeAt(std::int64_t time_ns, std::string_view text) {
  for (const char c : text) KeyAt(time_ns, KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
}

void ScriptedBackend::ModifierAt(std::int64_t time_ns) {
  Schedule({InputEvent::Kind::ModifierDown, {}, 0, time_ns});
}

void ScriptedBackend::BreakAt(std::int64_t time_ns) {
  Schedule({InputEvent::Kind::Break, {}, 0, time_ns});
}

void ScriptedBackend::BreakAtNextWait() {
  next_wait_.push_back({InputEvent::Kind::Break, {}, 0, 0});
}

void ScriptedBackend::TerminateAt(std::int64_t time_ns, int signal_number) {
  Schedule({InputEvent::Kind::Terminate, {}, signal_number, time_ns});
}

void ScriptedBackend::SnapshotAt(std::int64_t time_ns) {
  snapshot_times_.push_back(time_ns);
  std::sort(snapshot_times_.begin(), snapshot_times_.end());
}

void ScriptedBackend::TakeSnapshots(std::int64_t until_ns) {
  while (!snapshot_times_.empty() && snapshot_times_.front() < until_ns) {
    if (display_ != nullptr) snapshots_.push_back(Snapshot::Of(*display_, snapshot_times_.front()));
    snapshot_times_.erase(snapshot_times_.begin());
  }
}

void ScriptedBackend::WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) {
  const bool blocking = deadline_ns > now_ns_;
  if (blocking) {
    ++waits_;
    if (!next_wait_.empty()) {
      for (InputEvent event : next_wait_) {
        event.time_ns = now_ns_;
        events.push_back(event);
      }
      next_wait_.clear();
      return;
    }
    std::int64_t wake_ns = deadline_ns;
    if (!timed_.empty()) wake_ns = std::min(wake_ns, std::max(now_ns_, timed_.front().time_ns));
    if (wake_ns > time_limit_ns_) {
      TakeSnapshots(time_limit_ns_);
      now_ns_ = time_limit_ns_;
      throw BackendStop{};
    }
    TakeSnapshots(wake_ns);
    now_ns_ = wake_ns;
  } else {
    ++polls_;
  }
  while (!timed_.empty() && timed_.front().time_ns <= now_ns_) {
    InputEvent event = timed_.front();
    timed_.pop_front();
    event.time_ns = now_ns_;
    events.push_back(event);
  }
}

void ScriptedBackend::Present(const Display& display) {
  display_ = &display;
  if (on_wait_) on_wait_(display, now_ns_);
}

void ScriptedBackend::Finish(const Display& display, int exit_code) {
  display_ = &display;
  TakeSnapshots(now_ns_ + 1);
  final_screen_ = Snapshot::Of(display, now_ns_);
  exit_code_ = exit_code;
  finished_ = true;
  display_ = nullptr;
}

void ScriptedBackend::Bell() {
  sounds_.push_back({SoundEvent::Kind::Bell, 0, now_ns_});
}

void ScriptedBackend::ToneOn(std::uint16_t tone_hz) {
  sounds_.push_back({SoundEvent::Kind::ToneOn, tone_hz, now_ns_});
}

void ScriptedBackend::ToneOff() {
  sounds_.push_back({SoundEvent::Kind::ToneOff, 0, now_ns_});
}

int ScriptedBackend::Bells() const {
  return static_cast<int>(std::count_if(sounds_.begin(), sounds_.end(), [](const SoundEvent& e) {
    return e.kind == SoundEvent::Kind::Bell;
  }));
}

}  // namespace pc
