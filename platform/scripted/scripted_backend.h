// A back end for tests and recordings: virtual time that moves only while the
// program waits, keys from a script, snapshots of the screen, and logs of the
// bell, tones, console output and exit code. Files go to a private
// temporary directory.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace pc {

// The screen as it stood at one moment.
struct Snapshot {
  std::int64_t time_ns = 0;
  std::uint8_t mode = ModeColour80;
  std::vector<std::uint8_t> cells;  // the shown 80x25 cells, character then attribute
  HardwareCursor cursor;

  std::uint8_t Char(int row, int column) const { return cells[CellOffset(row, column)]; }
  std::uint8_t Attr(int row, int column) const { return cells[CellOffset(row, column) + 1]; }
  // One row's characters (from 0), as bytes.
  std::string Row(int row) const;
  // One row from 0 with trailing blanks removed.
  std::string TrimmedRow(int row) const;
  // The whole screen as text: 25 rows of characters (code page 437 bytes,
  // codes below 32 as "."), then the cursor.
  std::string Text() const;
  static Snapshot Of(const Display& display, std::int64_t time_ns);
};

struct SoundEvent {
  enum class Kind : std::uint8_t { Bell, ToneOn, ToneOff };
  Kind kind;
  std::uint16_t tone_hz = 0;
  std::int64_t time_ns = 0;
};

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend();
  ~ScriptedBackend() override;

  // --- the script ---
  // A key that goes down at a virtual time.
  void KeyAt(std::int64_t time_ns, Keystroke keystroke);
  void KeyAt(std::int64_t time_ns, Key key, Modifiers modifiers = {});
  // Keys that go down when the program next blocks, without time passing.
  void KeyAtNextWait(Keystroke keystroke);
  void KeyAtNextWait(Key key, Modifiers modifiers = {});
  // Typed text (code page 437 bytes) at the next wait, each byte its keystroke.
  void TypeAtNextWait(std::string_view text);
  void TypeAt(std::int64_t time_ns, std::string_view text);
  void ModifierAt(std::int64_t time_ns);
  void BreakAt(std::int64_t time_ns);
  void BreakAtNextWait();
  void TerminateAt(std::int64_t time_ns, int signal_number);
  // The run stops (BackendStop) when the program would wait past this time.
  void SetTimeLimit(std::int64_t time_ns) { time_limit_ns_ = time_ns; }
  // Heard at every blocking wait, with the screen as shown then.
  void OnWait(std::function<void(const Display&, std::int64_t)> hook) {
    on_wait_ = std::move(hook);
  }
  // Takes a snapshot of the screen as it stands at the virtual time.
  void SnapshotAt(std::int64_t time_ns);

  // --- what happened ---
  const std::vector<Snapshot>& Snapshots() const { return snapshots_; }
  const std::vector<SoundEvent>& Sounds() const { return sounds_; }
  int Bells() const;
  const std::string& ConsoleLog() const { return console_log_; }
  int ExitCode() const { return exit_code_; }
  bool Finished() const { return finished_; }
  const Snapshot& FinalScreen() const { return final_screen_; }
  // The host's calls: waits that blocked (virtual time could pass), and
  // looks that took in what was there without blocking.
  std::int64_t Waits() const { return waits_; }
  std::int64_t Polls() const { return polls_; }
  // The private directory where the program's files are.
  const std::string& Directory() const { return directory_; }
  std::string PathOf(std::string_view name) const { return directory_ + "/" + std::string(name); }

  // --- Backend ---
  std::int64_t NowNs() override { return now_ns_; }
  void WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) override;
  void Present(const Display& display) override;
  void Finish(const Display& display, int exit_code) override;
  int DirectoryFd() override { return directory_fd_; }
  void Bell() override;
  void ToneOn(std::uint16_t tone_hz) override;
  void ToneOff() override;
  void ConsoleOutput(std::uint8_t character) override {
    console_log_.push_back(static_cast<char>(character));
  }

 private:
  void Schedule(InputEvent event);
  void TakeSnapshots(std::int64_t until_ns);

  std::int64_t now_ns_ = 0;
  std::int64_t time_limit_ns_ = 3600 * NsPerSecond;
  std::deque<InputEvent> timed_;       // not yet delivered, sorted by time, stable
  std::vector<InputEvent> next_wait_;  // delivered at the next blocking wait
  std::vector<std::int64_t> snapshot_times_;
  std::vector<Snapshot> snapshots_;
  std::vector<SoundEvent> sounds_;
  std::function<void(const Display&, std::int64_t)> on_wait_;
  const Display* display_ = nullptr;
  std::string console_log_;
  Snapshot final_screen_;
  int exit_code_ = Machine::NotEnded;
  bool finished_ = false;
  std::int64_t waits_ = 0;
  std::int64_t polls_ = 0;
  std::string directory_;
  int directory_fd_ = -1;
};

// Seconds and ticks as virtual times.
constexpr std::int64_t Seconds(double seconds) {
  return static_cast<std::int64_t>(seconds * static_cast<double>(NsPerSecond));
}
constexpr std::int64_t Ms(std::int64_t ms) {
  return ms * NsPerMs;
}

}  // namespace pc
