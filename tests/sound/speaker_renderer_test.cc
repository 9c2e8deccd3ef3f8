#include "platform/sound/speaker_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/sound/bursts.h"

namespace pc::sound {
namespace {

constexpr int Rate = 48000;
constexpr int Frames = 256;
constexpr std::int64_t Ms = 1'000'000;
// The length of one buffer in the program's time.
constexpr std::int64_t PeriodNs = std::int64_t{Frames} * 1'000'000'000 / Rate;

using Kind = SpeakerCommand::Kind;

// Plays the card's side: asks for buffers at the given times (program
// time), after handing over the commands made before each.
class Card {
 public:
  explicit Card(SpeakerRenderer& renderer) : renderer_(renderer) {}
  void Command(Kind kind, std::uint16_t tone_hz, std::int64_t time_ns) {
    pending_.push_back({kind, tone_hz, time_ns});
  }
  // Asks for buffers every `period_ns` (plus `jitter_ns` on every other
  // one) until program time `end_ns`.
  void RunUntil(std::int64_t end_ns, std::int64_t period_ns = PeriodNs,
                std::int64_t jitter_ns = 0) {
    for (std::int64_t now = period_ns; now < end_ns; now += period_ns) {
      const std::int64_t asked_ns = now + ((now / period_ns) % 2 ? jitter_ns : 0);
      while (next_ < pending_.size() && pending_[next_].time_ns <= asked_ns) {
        renderer_.Post(pending_[next_++]);
      }
      const std::size_t start = samples.size();
      samples.resize(start + Frames);
      renderer_.Fill(asked_ns, std::span(samples).subspan(start));
      buffer_times_ns.push_back(asked_ns);
    }
  }
  // When a stream sample was handed to the card.
  std::int64_t HandedOverNs(std::int64_t sample) const {
    return buffer_times_ns[static_cast<std::size_t>(sample / Frames)] +
           sample % Frames * 1'000'000'000 / Rate;
  }

  std::vector<std::int16_t> samples;
  std::vector<std::int64_t> buffer_times_ns;

 private:
  SpeakerRenderer& renderer_;
  std::vector<SpeakerCommand> pending_;
  std::size_t next_ = 0;
};

struct TimingCase {
  const char* name;
  std::int64_t period_ns;  // how often the card asks
  std::int64_t jitter_ns;  // how late every other ask comes
  std::int64_t length_slack_samples;
};

// A 50 ms beep made across buffer boundaries comes out 50 ms long, at its
// pitch, handed to the card within 10 ms of the program's call, whether the
// card asks on time, unevenly, or runs on a slightly different clock.
TEST(SpeakerRenderer, BeepKeepsItsLengthAndStartsPromptly) {
  const TimingCase cases[] = {
      {"card on time", PeriodNs, 0, 0},
      {"card asking unevenly", PeriodNs, 1 * Ms, 0},
      {"card clock 0.5% slow", PeriodNs * 1005 / 1000, 0, 96},
      {"card clock 0.5% fast", PeriodNs * 995 / 1000, 0, 96},
  };
  for (const TimingCase& c : cases) {
    SpeakerRenderer renderer(Rate);
    Card card(renderer);
    const std::int64_t on_ns = 101 * Ms + 123'456;
    card.Command(Kind::ToneOn, 900, on_ns);
    card.Command(Kind::ToneOff, 0, on_ns + 50 * Ms);
    card.RunUntil(400 * Ms, c.period_ns, c.jitter_ns);

    const auto bursts = FindBursts(card.samples, Rate);
    ASSERT_EQ(bursts.size(), 1u) << c.name;
    EXPECT_NEAR(static_cast<double>(bursts[0].length), 2400,
                static_cast<double>(c.length_slack_samples) + 1)
        << c.name;
    EXPECT_NEAR(bursts[0].hz, 900, 1) << c.name;
    const std::int64_t delay_ns = card.HandedOverNs(bursts[0].first) - on_ns;
    EXPECT_GE(delay_ns, 0) << c.name;
    EXPECT_LE(delay_ns, 10 * Ms) << c.name;
  }
}

// Commands that reach the card after their time (a card that was slow to
// open) sound at once rather than never.
TEST(SpeakerRenderer, LateCommandsSoundAtOnce) {
  SpeakerRenderer renderer(Rate);
  renderer.Post({Kind::ToneOn, 900, 1 * Ms});
  std::vector<std::int16_t> out(Frames);
  renderer.Fill(500 * Ms, out);
  EXPECT_EQ(out[0], SpeakerLevel);
  EXPECT_NE(out[Frames - 1], 0);
}

// Bells rung at once are queued whole: three sounds half a second apart.
TEST(SpeakerRenderer, ThreeBellsAreThreeSounds) {
  SpeakerRenderer renderer(Rate);
  Card card(renderer);
  for (int i = 0; i < 3; ++i) card.Command(Kind::Bell, 0, 20 * Ms);
  card.RunUntil(2000 * Ms);

  const auto bursts = FindBursts(card.samples, Rate);
  ASSERT_EQ(bursts.size(), 3u);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].length, 23250) << "bell " << i;
    if (i > 0) {
      EXPECT_EQ(bursts[i].first - bursts[i - 1].first, 24000) << "bell " << i;
    }
  }
}

// More commands than the hand-over holds at once: the program's last word
// stands, so a lost stop can never leave the tone on.
TEST(SpeakerRenderer, FullHandOverNeverLeavesAToneOn) {
  SpeakerRenderer renderer(Rate);
  for (std::size_t i = 0; i < CommandQueue::Capacity; ++i) {
    renderer.Post({Kind::ToneOn, 900, 1 * Ms});
  }
  renderer.Post({Kind::ToneOff, 0, 2 * Ms});
  std::vector<std::int16_t> first(Frames);
  std::vector<std::int16_t> second(Frames);
  renderer.Fill(10 * Ms, first);
  renderer.Fill(15 * Ms, second);
  EXPECT_TRUE(FindBursts(second, Rate).empty());
}

}  // namespace
}  // namespace pc::sound
