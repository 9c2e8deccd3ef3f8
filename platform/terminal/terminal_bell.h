// The speaker on a terminal: every bell and every tone start rings the
// terminal's bell, one BEL each, paced so that bells in a row stay separate
// sounds. The program never waits for them: they are queued and rung by the
// back end's wait.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc {

class TerminalBell : public SpeakerSink {
 public:
  // The PC's bell lasts about this long; terminals merge bells that come closer.
  static constexpr std::int64_t BellPaceNs = 250'000'000;

  void Bell() override { ++queued_; }
  void ToneOn(std::uint16_t /*tone_hz*/) override {
    if (!tone_on_) ++queued_;
    tone_on_ = true;
  }
  void ToneOff() override { tone_on_ = false; }

  // When the next queued bell may ring; NoDeadline if none is queued.
  std::int64_t NextDueNs() const;
  // Takes the bell that may ring now, if any.
  bool TakeDue(std::int64_t now_ns);
  int Queued() const { return queued_; }

 private:
  int queued_ = 0;
  bool tone_on_ = false;
  std::int64_t last_rung_ns_ = -BellPaceNs;
};

}  // namespace pc
