#include "platform/sound/sample_clock.h"

#include <algorithm>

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

void SampleClock::Pin(std::int64_t time_ns, std::int64_t sample) {
  pinned_ = true;
  pin_ns_ = time_ns;
  pin_sample_ = sample;
}

std::int64_t SampleClock::TimeOf(std::int64_t sample) const {
  return pin_ns_ + Scale(sample - pin_sample_, NsPerSecond, sample_rate_);
}

std::int64_t SampleClock::SampleAt(std::int64_t time_ns, std::int64_t first) const {
  return std::max(first, pin_sample_ + Scale(time_ns - pin_ns_, sample_rate_, NsPerSecond));
}

std::int64_t SampleClock::DurationNs(std::int64_t samples) const {
  return Scale(samples, NsPerSecond, sample_rate_);
}

}  // namespace pc::sound
