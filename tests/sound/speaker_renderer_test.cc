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
  // Asks for one buffer at program time asked_ns, after handing over the
  // commands made by then.
  void AskAt(std::int64_t asked_ns) {
    while (next_ < pending_.size() && pending_[next_].time_ns <= asked_ns) {
      renderer_.Post(pending_[next_++]);
    }
    const std::size_t start = samples.size();
    samples.resize(start + Frames);
    renderer_.Fill(asked_ns, std::span(samples).subspan(start));
    buffer_times_ns.push_back(asked_ns);
  }
  // Asks for buffers every `period_ns` (plus `jitter_ns` on every other
  // one) from `from_ns` until program time `end_ns`.
  void RunUntil(std::int64_t end_ns, std::int64_t period_ns = PeriodNs, std::int64_t jitter_ns = 0,
                std::int64_t from_ns = PeriodNs) {
    for (std::int64_t now = from_ns; now < end_ns; now += period_ns) {
      AskAt(now + ((now / period_ns) % 2 ? jitter_ns : 0));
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
};

// A 50 ms beep made across buffer boundaries comes out 50 ms long, at its
// pitch, handed to the card within 10 ms of the program's call, whether the
// card asks on time, unevenly, or runs on a slightly different clock.
TEST(SpeakerRenderer, BeepKeepsItsLengthAndStartsPromptly) {
  const TimingCase cases[] = {
      {"card on time", PeriodNs, 0},
      {"card asking unevenly", PeriodNs, 1 * Ms},
      {"card asking very unevenly", PeriodNs, 2 * Ms},
      {"card clock 0.5% slow", PeriodNs * 1005 / 1000, 0},
      {"card clock 0.5% fast", PeriodNs * 995 / 1000, 0},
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
    EXPECT_NEAR(static_cast<double>(bursts[0].length), 2400, 1) << c.name;
    EXPECT_NEAR(bursts[0].hz, 900, 1) << c.name;
    const std::int64_t delay_ns = card.HandedOverNs(bursts[0].first) - on_ns;
    EXPECT_GE(delay_ns, 0) << c.name;
    EXPECT_LE(delay_ns, 10 * Ms) << c.name;
  }
}

// Sounds made while the card was not listening (slow to open, or stalled
// for a while) come out as soon as it listens again, with their lengths and
// the gap between them kept, and later ones are back on time.
TEST(SpeakerRenderer, SoundsMadeWhileTheCardWasDeafKeepTheirShape) {
  struct StallCase {
    const char* name;
    std::int64_t deaf_from_ns;  // last buffer asked for before the stall
    std::int64_t deaf_until_ns;
  };
  const StallCase cases[] = {
      {"card still opening", -1, 150 * Ms},
      {"card stalled", 20 * Ms, 2000 * Ms},
  };
  for (const StallCase& c : cases) {
    SpeakerRenderer renderer(Rate);
    Card card(renderer);
    card.Command(Kind::ToneOn, 900, 30 * Ms);
    card.Command(Kind::ToneOff, 0, 80 * Ms);
    card.Command(Kind::ToneOn, 900, 100 * Ms);
    card.Command(Kind::ToneOff, 0, 150 * Ms);
    const std::int64_t late_on_ns = c.deaf_until_ns + 500 * Ms;
    card.Command(Kind::ToneOn, 900, late_on_ns);
    card.Command(Kind::ToneOff, 0, late_on_ns + 50 * Ms);
    if (c.deaf_from_ns > 0) card.RunUntil(c.deaf_from_ns);
    card.RunUntil(late_on_ns + 200 * Ms, PeriodNs, 0, c.deaf_until_ns);

    const auto bursts = FindBursts(card.samples, Rate);
    ASSERT_EQ(bursts.size(), 3u) << c.name;
    const std::int64_t recovery_ns = card.HandedOverNs(bursts[0].first) - c.deaf_until_ns;
    EXPECT_GE(recovery_ns, 0) << c.name;
    EXPECT_LE(recovery_ns, 20 * Ms) << c.name;
    EXPECT_NEAR(static_cast<double>(bursts[0].length), 2400, 1) << c.name;
    EXPECT_NEAR(static_cast<double>(bursts[1].first - bursts[0].first), 70 * 48, 1) << c.name;
    EXPECT_NEAR(static_cast<double>(bursts[1].length), 2400, 1) << c.name;
    EXPECT_NEAR(static_cast<double>(bursts[2].length), 2400, 1) << c.name;
    const std::int64_t delay_ns = card.HandedOverNs(bursts[2].first) - late_on_ns;
    EXPECT_GE(delay_ns, 0) << c.name;
    EXPECT_LE(delay_ns, 10 * Ms) << c.name;
  }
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
  for (std::size_t i = 0; i < SpeakerRenderer::Capacity; ++i) {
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
