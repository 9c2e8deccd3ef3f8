#include "platform/sound/sample_clock.h"

#include <algorithm>
#include <cstdlib>

namespace pc::sound {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

// a * b / c rounded down, without overflow for hours of time at any rate.
std::int64_t Scale(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t whole = a / c;
  const std::int64_t rest = a % c;
  std::int64_t result = whole * b + rest * b / c;
  if (rest < 0 && (rest * b) % c != 0) --result;
  return result;
}

}  // namespace

std::int64_t SampleClock::TimeOf(std::int64_t sample) const {
  return pin_ns_ + Scale(sample - pin_sample_, NsPerSecond, sample_rate_);
}

void SampleClock::StartBuffer(std::int64_t now_ns, std::int64_t first, int frames) {
  const std::int64_t wanted_ns = now_ns - Scale(frames, NsPerSecond, sample_rate_);
  if (!pinned_ || std::llabs(TimeOf(first) - wanted_ns) > ResyncNs) {
    pinned_ = true;
    pin_ns_ = wanted_ns;
    pin_sample_ = first;
  }
  first_ = first;
}

std::int64_t SampleClock::SampleAt(std::int64_t time_ns) const {
  return std::max(first_, pin_sample_ + Scale(time_ns - pin_ns_, sample_rate_, NsPerSecond));
}

}  // namespace pc::sound
