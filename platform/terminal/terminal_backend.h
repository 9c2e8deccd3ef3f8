// The back end that runs the PC on the user's terminal: raw mode, the poll
// loop of the one blocking call, input decoding, the frame renderer, the
// bell and the signals.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_bell.h"
#include "platform/terminal/terminal_caps.h"

namespace pc {

class TerminalBackend : public Backend {
 public:
  // Runs on the terminal that in_fd reads and out_fd writes, in this
  // environment (what it left unread is read once the first frame is out).
  TerminalBackend(int in_fd, int out_fd, const TerminalEnvironment& environment);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Takes the terminal over: raw mode, the terminal cleared, paste and
  // keyboard reports on. False if the terminal's modes cannot be read.
  bool Start();
  // Hands the terminal back as it was found; safe to call more than once.
  void Restore();

  // Where the speaker's sound goes (the terminal's bell unless replaced).
  void SetSpeakerSink(SpeakerSink& sink) { speaker_ = &sink; }
  // The terminal's own bell, which a sound card falls back to.
  SpeakerSink& TerminalBellSink() { return bell_; }
  // The locale named that is not installed, found at the start; empty if none.
  std::string_view MissingLocale() const { return environment_.locale_missing; }

  std::int64_t NowNs() override;
  void WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) override;
  void Present(const Display& display) override;
  void Finish(const Display& display, int exit_code) override;
  int DirectoryFd() override;

  void Bell() override { speaker_->Bell(); }
  void ToneOn(std::uint16_t tone_hz) override { speaker_->ToneOn(tone_hz); }
  void ToneOff() override { speaker_->ToneOff(); }

 private:
  void Write(std::string_view bytes);
  void WriteWithoutBlocking(std::string_view bytes);
  bool Foreground() const;
  void EnterRawMode();
  bool InRawMode() const;
  void SendStartSequences();
  void TakeOver();
  void ArmCrashRestore();
  std::string HandBackSequence(const HardwareCursor* cursor) const;
  void HandBack();
  void Resume();
  void ReadSize();
  void Repaint();
  void ReadTheRestOfTheEnvironment();
  void FollowChanges(const Display& display);
  void RingDueBells(std::int64_t now_ns);
  void HandleSignals(std::vector<InputEvent>& events);
  void ReadInput(std::vector<InputEvent>& events);
  void FeedInput(std::vector<InputEvent>& events);
  void TakeReplies();
  bool BlinkVisible(std::int64_t now_ns) const;
  std::int64_t NextWakeNs(std::int64_t deadline_ns) const;
  void LoseTerminal(std::vector<InputEvent>& events);

  int in_fd_;
  int out_fd_;
  TerminalEnvironment environment_;
  TerminalCaps caps_;
  std::int64_t start_ns_ = 0;
  int signal_fd_ = -1;
  termios saved_modes_{};
  bool started_ = false;
  // Our modes are set on the terminal (raw mode, paste reports, the rest of
  // the start): from the start or a resume until the hand-back.
  bool taken_ = false;
  bool background_ = false;  // continued without the terminal: nothing is drawn
  bool hung_up_ = false;     // no more frames; only the hand-back is tried, without blocking
  bool input_closed_ = false;
  bool kitty_offered_ = false;  // the terminal speaks the kitty keyboard protocol
  bool kitty_pushed_ = false;   // our keyboard mode is pushed on it now
  bool version_taken_ = false;  // the terminal's version answer came (or came too late)
  bool rest_read_ = false;      // what the first frame went without has been read
  bool too_small_ = false;
  bool notice_shown_ = false;
  bool frame_blinks_ = false;
  bool ending_on_signal_ = false;  // a termination signal or hangup came
  KeyDecoder decoder_;
  std::string held_input_;  // read but not yet decoded
  TerminalState state_;
  // What the rows of a terminal one row short follow: the video memory last
  // presented, the rows of its latest change, the rows shown.
  std::vector<std::uint8_t> memory_shown_;
  int change_first_ = -1, change_last_ = -1;
  Viewport viewport_;
  const Display* last_display_ = nullptr;
  TerminalBell bell_;
  SpeakerSink* speaker_ = &bell_;
};

}  // namespace pc
