// Where in the sound card's stream a moment of the program's time is heard.
// Each buffer carries what the program did during the buffer's own length
// before it was asked for, so a sound starts about one buffer after the
// call and every tone keeps its length to the sample.
#pragma once

#include <cstdint>

namespace pc::sound {

class SampleClock {
 public:
  // The card's clock and the program's drift apart; past this the stream is
  // pinned to the program's time again.
  static constexpr std::int64_t ResyncNs = 2'000'000;

  explicit SampleClock(int sample_rate) : sample_rate_(sample_rate) {}

  // The card asks, at program time now_ns, for `frames` samples starting at
  // stream sample `first`.
  void StartBuffer(std::int64_t now_ns, std::int64_t first, int frames);
  // The stream sample at which something done at time_ns sounds; never
  // before the buffer being filled (what came too late sounds at once).
  std::int64_t SampleAt(std::int64_t time_ns) const;

 private:
  std::int64_t TimeOf(std::int64_t sample) const;

  int sample_rate_;
  bool pinned_ = false;
  std::int64_t pin_ns_ = 0;
  std::int64_t pin_sample_ = 0;
  std::int64_t first_ = 0;
};

}  // namespace pc::sound
