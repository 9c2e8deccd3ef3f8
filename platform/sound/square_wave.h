// The PC speaker's sound as samples: the one-bit square wave that the
// program's tone or the bell drives, rendered at the sound card's rate.
#pragma once

#include <cstdint>
#include <span>

namespace pc::sound {

// The input clock of the PC's timer 2, which divides it down to the
// speaker's frequency.
constexpr std::int64_t TimerHz = 1193182;
// The bell as the PC's own routine sounds it: divisor 1331 (896.46 Hz) for
// 31/64 s, then 1/64 s of silence, so that bells in a row stay apart and
// each takes exactly half a second.
constexpr std::int64_t BellDivisor = 1331;
constexpr std::int64_t BellSoundNs = 484'375'000;
constexpr std::int64_t BellGapNs = 15'625'000;
constexpr std::int64_t BellPeriodNs = BellSoundNs + BellGapNs;
// Bells rung while this many still wait are dropped: a stream of bells
// faster than they can sound would otherwise ring on for minutes; this
// keeps the bells heard within about a second and a half of being rung.
constexpr int MaxWaitingBells = 2;
// The height of the wave: loud enough to hear, well below full scale.
constexpr std::int16_t SpeakerLevel = 8192;

class SquareWave {
 public:
  explicit SquareWave(int sample_rate);

  // Starts the program's tone at this sample (phase from the start of a
  // high half); a tone of 0 Hz, or one too high for the sample rate to
  // carry, is silence. A second start changes the frequency.
  void ToneOn(std::uint16_t tone_hz);
  void ToneOff();
  // Queues one bell; it sounds when the bells before it are done.
  void Bell();
  // Renders the next samples. The tone, while on, covers the bell, whose
  // time runs on beneath it, as the PC's one speaker would.
  void Render(std::span<std::int16_t> out);
  // True when nothing sounds or waits to sound.
  bool Quiet() const { return !tone_on_ && bell_samples_left_ == 0 && waiting_bells_ == 0; }

 private:
  // A square wave of numerator/denominator hertz, exact over any length:
  // the level flips each time the phase passes a half period.
  struct Oscillator {
    std::int64_t step = 0;
    std::int64_t half_period = 1;
    std::int64_t phase = 0;
    bool high = true;
    void Start(std::int64_t numerator, std::int64_t denominator, int sample_rate);
    std::int16_t Next();
  };

  void StartNextBell();

  int sample_rate_;
  std::int64_t bell_sound_samples_;
  std::int64_t bell_period_samples_;
  Oscillator tone_;
  bool tone_on_ = false;
  Oscillator bell_;
  std::int64_t bell_samples_left_ = 0;  // of the sounding bell and its gap
  int waiting_bells_ = 0;
};

}  // namespace pc::sound
