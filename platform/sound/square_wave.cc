#include "platform/sound/square_wave.h"

namespace pc::sound {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::int64_t SamplesIn(std::int64_t duration_ns, int sample_rate) {
  return (duration_ns * sample_rate + NsPerSecond / 2) / NsPerSecond;
}

}  // namespace

void SquareWave::Oscillator::Start(std::int64_t numerator, std::int64_t denominator,
                                   int sample_rate) {
  step = 2 * numerator;
  half_period = denominator * sample_rate;
  phase = 0;
  high = true;
}

std::int16_t SquareWave::Oscillator::Next() {
  const std::int16_t level = high ? SpeakerLevel : static_cast<std::int16_t>(-SpeakerLevel);
  phase += step;
  while (phase >= half_period) {
    phase -= half_period;
    high = !high;
  }
  return level;
}

SquareWave::SquareWave(int sample_rate)
    : sample_rate_(sample_rate),
      bell_sound_samples_(SamplesIn(BellSoundNs, sample_rate)),
      bell_period_samples_(SamplesIn(BellPeriodNs, sample_rate)) {}

void SquareWave::ToneOn(std::uint16_t tone_hz) {
  // At half the sample rate or above, the wave would fold back as a false,
  // audible pitch; the PC's own such tones are beyond hearing anyway.
  tone_on_ = tone_hz > 0 && 2 * std::int64_t{tone_hz} < sample_rate_;
  if (tone_on_) tone_.Start(tone_hz, 1, sample_rate_);
}

void SquareWave::ToneOff() {
  tone_on_ = false;
}

void SquareWave::Bell() {
  if (bell_samples_left_ == 0) {
    StartNextBell();
  } else if (waiting_bells_ < MaxWaitingBells) {
    ++waiting_bells_;
  }
}

void SquareWave::StartNextBell() {
  bell_.Start(TimerHz, BellDivisor, sample_rate_);
  bell_samples_left_ = bell_period_samples_;
}

void SquareWave::Render(std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) {
    if (bell_samples_left_ == 0 && waiting_bells_ > 0) {
      --waiting_bells_;
      StartNextBell();
    }
    const bool bell_sounding = bell_samples_left_ > bell_period_samples_ - bell_sound_samples_;
    const std::int16_t bell_level = bell_sounding ? bell_.Next() : std::int16_t{0};
    if (bell_samples_left_ > 0) --bell_samples_left_;
    sample = tone_on_ ? tone_.Next() : bell_level;
  }
}

}  // namespace pc::sound
