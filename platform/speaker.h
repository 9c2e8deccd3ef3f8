// The PC speaker as the programs use it: a square-wave tone until switched
// off, and the bell that a BEL written to the console sounds.
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

// Where the speaker's sound goes: a back end plays or logs it.
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void Bell() = 0;
  virtual void ToneOn(std::uint16_t tone_hz) = 0;
  virtual void ToneOff() = 0;

  // A sink that plays on a thread of its own (the sound card) has news for
  // the program's thread now and then: a descriptor that is readable when
  // it has some, and a moment (the system's monotonic clock, in ns) when it
  // must be looked at, which the back end's wait sleeps on beside its own.
  virtual int NewsFd() const { return -1; }
  virtual std::int64_t DueNs() const { return std::numeric_limits<std::int64_t>::max(); }
  // Looks at the news on the program's thread.
  virtual void Look() {}
  // The program is ending: what is left to sound is settled, in a moment at most.
  virtual void End() {}
};

class Speaker {
 public:
  explicit Speaker(SpeakerSink& sink) : sink_(sink) {}
  void Bell() { sink_.Bell(); }
  // Starts a tone; a second start changes the frequency of the running one.
  void ToneOn(std::uint16_t tone_hz) {
    tone_hz_ = tone_hz;
    sink_.ToneOn(tone_hz);
  }
  void ToneOff() {
    if (tone_hz_ == 0) return;
    tone_hz_ = 0;
    sink_.ToneOff();
  }

 private:
  SpeakerSink& sink_;
  std::uint16_t tone_hz_ = 0;
};

}  // namespace pc
