// The PC speaker as the programs use it: a square-wave tone until switched
// off, and the bell that a BEL written to the console sounds.
#pragma once

#include <cstdint>

namespace pc {

// Where the speaker's sound goes: a back end plays or logs it.
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void Bell() = 0;
  virtual void ToneOn(std::uint16_t tone_hz) = 0;
  virtual void ToneOff() = 0;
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
