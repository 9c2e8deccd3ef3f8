#include "platform/sound/square_wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/bursts.h"

namespace pc::sound {
namespace {

constexpr double BellHz = 1193182.0 / 1331;

std::int64_t Samples(double seconds, int sample_rate) {
  return static_cast<std::int64_t>(seconds * sample_rate + 0.5);
}

// Renders `seconds` more of the wave onto the end of `out`.
void RenderFor(SquareWave& wave, double seconds, int sample_rate, std::vector<std::int16_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(Samples(seconds, sample_rate)));
  wave.Render(std::span(out).subspan(start));
}

struct ToneCase {
  const char* name;
  int sample_rate;
  std::uint16_t tone_hz;
  double seconds;
};

// A tone sounds from the sample of its start to the sample of its stop, at
// its own frequency, and leaves silence behind.
TEST(SquareWave, ToneHasItsFrequencyAndLength) {
  const ToneCase cases[] = {
      {"the beep, 900 Hz for 50 ms", 48000, 900, 0.050},
      {"the beep on a 44.1 kHz card", 44100, 900, 0.050},
      {"a low tone", 48000, 37, 1.0},
      {"concert pitch", 48000, 440, 2.0},
      {"a high tone", 48000, 12345, 0.1},
  };
  for (const ToneCase& c : cases) {
    SquareWave wave(c.sample_rate);
    std::vector<std::int16_t> out;
    RenderFor(wave, 0.010, c.sample_rate, out);
    wave.ToneOn(c.tone_hz);
    RenderFor(wave, c.seconds, c.sample_rate, out);
    wave.ToneOff();
    RenderFor(wave, 0.010, c.sample_rate, out);

    const auto bursts = FindBursts(out, c.sample_rate);
    ASSERT_EQ(bursts.size(), 1u) << c.name;
    EXPECT_EQ(bursts[0].first, Samples(0.010, c.sample_rate)) << c.name;
    EXPECT_EQ(bursts[0].length, Samples(c.seconds, c.sample_rate)) << c.name;
    EXPECT_NEAR(bursts[0].hz, c.tone_hz, c.tone_hz * 0.001) << c.name;
    EXPECT_EQ(out[static_cast<std::size_t>(bursts[0].first)], SpeakerLevel)
        << c.name << ": starts on a high half";
  }
}

TEST(SquareWave, TonesTheCardCannotCarryAreSilent) {
  for (const std::uint16_t tone_hz :
       {std::uint16_t{0}, std::uint16_t{24000}, std::uint16_t{65535}}) {
    SquareWave wave(48000);
    std::vector<std::int16_t> out;
    wave.ToneOn(tone_hz);
    RenderFor(wave, 0.1, 48000, out);
    EXPECT_TRUE(FindBursts(out, 48000).empty()) << tone_hz << " Hz";
  }
}

TEST(SquareWave, SecondStartChangesThePitchWithoutAGap) {
  SquareWave wave(48000);
  std::vector<std::int16_t> out;
  wave.ToneOn(900);
  RenderFor(wave, 0.1, 48000, out);
  wave.ToneOn(1800);
  RenderFor(wave, 0.1, 48000, out);
  wave.ToneOff();
  RenderFor(wave, 0.01, 48000, out);

  const auto bursts = FindBursts(out, 48000);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].length, 9600);
  const std::span<const std::int16_t> all(out);
  EXPECT_NEAR(FindBursts(all.first(4800), 48000)[0].hz, 900, 1);
  EXPECT_NEAR(FindBursts(all.subspan(4800, 4800), 48000)[0].hz, 1800, 2);
}

TEST(SquareWave, BellIsThePcBeep) {
  for (const int sample_rate : {48000, 44100}) {
    SquareWave wave(sample_rate);
    std::vector<std::int16_t> out;
    wave.Bell();
    RenderFor(wave, 1.0, sample_rate, out);

    const auto bursts = FindBursts(out, sample_rate);
    ASSERT_EQ(bursts.size(), 1u) << sample_rate;
    EXPECT_EQ(bursts[0].first, 0) << sample_rate;
    EXPECT_EQ(bursts[0].length, Samples(31.0 / 64, sample_rate)) << sample_rate;
    EXPECT_NEAR(bursts[0].hz, BellHz, 0.5) << sample_rate;
  }
}

// Bells rung together sound one after the other, each whole, 1/64 s apart.
TEST(SquareWave, BellsInARowAreSeparateSounds) {
  SquareWave wave(48000);
  std::vector<std::int16_t> out;
  wave.Bell();
  wave.Bell();
  wave.Bell();
  RenderFor(wave, 2.0, 48000, out);

  const auto bursts = FindBursts(out, 48000);
  ASSERT_EQ(bursts.size(), 3u);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].first, static_cast<std::int64_t>(i) * 24000) << "bell " << i;
    EXPECT_EQ(bursts[i].length, 23250) << "bell " << i;
    EXPECT_NEAR(bursts[i].hz, BellHz, 0.5) << "bell " << i;
  }
}

TEST(SquareWave, BellRungDuringABellWaitsItsTurn) {
  SquareWave wave(48000);
  std::vector<std::int16_t> out;
  wave.Bell();
  RenderFor(wave, 0.1, 48000, out);
  wave.Bell();
  RenderFor(wave, 1.5, 48000, out);

  const auto bursts = FindBursts(out, 48000);
  ASSERT_EQ(bursts.size(), 2u);
  EXPECT_EQ(bursts[1].first, 24000);
}

TEST(SquareWave, AFloodOfBellsIsCutToWhatCanWait) {
  SquareWave wave(48000);
  std::vector<std::int16_t> out;
  for (int i = 0; i < 40; ++i) wave.Bell();
  RenderFor(wave, 12.0, 48000, out);
  EXPECT_EQ(FindBursts(out, 48000).size(), static_cast<std::size_t>(1 + MaxWaitingBells));
}

// The one speaker plays the program's tone over a bell; the bell's own time
// runs on, and what is left of it sounds when the tone stops.
TEST(SquareWave, ToneCoversABell) {
  SquareWave wave(48000);
  std::vector<std::int16_t> out;
  wave.Bell();
  RenderFor(wave, 0.1, 48000, out);
  wave.ToneOn(2000);
  RenderFor(wave, 0.1, 48000, out);
  wave.ToneOff();
  RenderFor(wave, 0.5, 48000, out);

  const auto bursts = FindBursts(out, 48000);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].length, 23250);
  const std::span<const std::int16_t> all(out);
  EXPECT_NEAR(FindBursts(all.subspan(4800, 4800), 48000)[0].hz, 2000, 2);
  EXPECT_NEAR(FindBursts(all.subspan(9600, 13650), 48000)[0].hz, BellHz, 0.5);
}

}  // namespace
}  // namespace pc::sound
