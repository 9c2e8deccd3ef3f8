// Where in the sound card's stream a moment of the program's time is heard:
// the stream is pinned to the program's time at one sample, and runs on
// from there at the card's rate.
#pragma once

#include <cstdint>

namespace pc::sound {

class SampleClock {
 public:
  explicit SampleClock(int sample_rate) : sample_rate_(sample_rate) {}

  bool Pinned() const { return pinned_; }
  // From now on `sample` is heard for what happened at time_ns.
  void Pin(std::int64_t time_ns, std::int64_t sample);
  // The program time that a stream sample stands for.
  std::int64_t TimeOf(std::int64_t sample) const;
  // The stream sample for program time time_ns, but never before `first`
  // (what comes too late sounds at once).
  std::int64_t SampleAt(std::int64_t time_ns, std::int64_t first) const;
  // The length of `samples` in program time.
  std::int64_t DurationNs(std::int64_t samples) const;

 private:
  int sample_rate_;
  bool pinned_ = false;
  std::int64_t pin_ns_ = 0;
  std::int64_t pin_sample_ = 0;
};

}  // namespace pc::sound
