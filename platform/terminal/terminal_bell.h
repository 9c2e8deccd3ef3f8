// The speaker on a terminal: every bell and every tone start rings the
// terminal's bell, one BEL each, paced so that bells in a row stay separate
// sounds. The program never waits for them: they are queued and rung by the
// back end's wait. Bells that could not be heard within a second of being
// made are merged into the ones already waiting, so a stream of them (a
// paste of wrong keys) never rings on long after it stopped.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc {

class TerminalBell : public SpeakerSink {
 public:
  // The PC's bell lasts about this long; terminals merge bells that come closer.
  static constexpr std::int64_t BellPaceNs = 250'000'000;
  // Bells waiting at most: a second of them.
  static constexpr int MaxQueuedBells = 4;

  void Bell() override { Queue(); }
  void ToneOn(std::uint16_t /*tone_hz*/) override {
    if (!tone_on_) Queue();
    tone_on_ = true;
  }
  void ToneOff() override { tone_on_ = false; }

  // When the next queued bell may ring; NoDeadline if none is queued.
  std::int64_t NextDueNs() const;
  // Takes the bell that may ring now, if any.
  bool TakeDue(std::int64_t now_ns);
  int Queued() const { return queued_; }
  // Forgets the bells still waiting (the program is ending on a signal).
  void Drop() { queued_ = 0; }

 private:
  void Queue() {
    if (queued_ < MaxQueuedBells) ++queued_;
  }

  int queued_ = 0;
  bool tone_on_ = false;
  std::int64_t last_rung_ns_ = -BellPaceNs;
};

}  // namespace pc
