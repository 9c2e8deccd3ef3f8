#include "platform/sound/sound_card_speaker.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/bursts.h"

namespace pc {
namespace {

using std::chrono::milliseconds;
using Calls = std::vector<std::string>;

// What the terminal's bell was asked to do.
class RecordingSpeaker : public SpeakerSink {
 public:
  void Bell() override { calls.push_back("bell"); }
  void ToneOn(std::uint16_t tone_hz) override { calls.push_back("on " + std::to_string(tone_hz)); }
  void ToneOff() override { calls.push_back("off"); }
  Calls calls;
};

// A card that keeps what it is given and takes it at the pace a real card
// plays it.
struct CardLog {
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  int writes = 0;
  int closes = 0;
  int opens = 0;
};

class RecordingCard : public sound::PcmOutput {
 public:
  explicit RecordingCard(std::shared_ptr<CardLog> log) : log_(std::move(log)) {}
  ~RecordingCard() override {
    const std::lock_guard lock(log_->mutex);
    ++log_->closes;
  }
  RecordingCard(const RecordingCard&) = delete;
  RecordingCard& operator=(const RecordingCard&) = delete;
  bool Write(std::span<const std::int16_t> samples) override {
    {
      const std::lock_guard lock(log_->mutex);
      log_->samples.insert(log_->samples.end(), samples.begin(), samples.end());
      ++log_->writes;
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(1'000'000 * samples.size() / sound::SampleRate));
    return true;
  }

 private:
  std::shared_ptr<CardLog> log_;
};

// An opener that waits until it is let go (a sound server that does not
// answer), then opens the recording card or fails.
struct SlowOpen {
  std::mutex mutex;
  std::condition_variable cv;
  bool let_go = false;
  void LetGo() {
    const std::lock_guard lock(mutex);
    let_go = true;
    cv.notify_all();
  }
};

sound::PcmOpener Opener(std::shared_ptr<CardLog> log, bool opens,
                        std::shared_ptr<SlowOpen> slow = nullptr) {
  return [log, opens, slow]() -> std::unique_ptr<sound::PcmOutput> {
    if (slow) {
      std::unique_lock lock(slow->mutex);
      slow->cv.wait(lock, [&] { return slow->let_go; });
    }
    const std::lock_guard lock(log->mutex);
    ++log->opens;
    if (!opens) return nullptr;
    return std::make_unique<RecordingCard>(log);
  };
}

// Looks at the speaker's news as the back end's wait would, until the
// condition holds (a generous limit, for loaded machines).
template <typename Condition>
bool LookUntil(SpeakerSink& speaker, Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd news{speaker.NewsFd(), POLLIN, 0};
    poll(&news, 1, 10);
    speaker.Look();
  }
  return true;
}

// No card: every sound goes to the terminal's bell, in order, the first
// ones (made before the card was found missing) included.
TEST(SoundCardSpeaker, WithoutACardEverySoundIsTheTerminalBell) {
  const auto log = std::make_shared<CardLog>();
  RecordingSpeaker terminal;
  const auto speaker = MakeSoundCardSpeaker(terminal, Opener(log, false));
  speaker->Bell();
  speaker->ToneOn(900);
  ASSERT_TRUE(LookUntil(*speaker, [&] { return terminal.calls.size() == 2; }));
  speaker->ToneOff();
  speaker->Bell();
  EXPECT_EQ(terminal.calls, (Calls{"bell", "on 900", "off", "bell"}));
}

// The card opening slowly and then failing: the sounds made meanwhile are
// the terminal's bells, each of them, at the latest once the failure is
// known; and a card that never answers holds them only a moment.
TEST(SoundCardSpeaker, SoundsMadeWhileTheCardOpensAreNeverLost) {
  struct Case {
    const char* name;
    bool let_go;  // the open ends (and fails) while the sounds wait
  };
  for (const Case c : {Case{"slow and failing", true}, Case{"never answering", false}}) {
    const auto log = std::make_shared<CardLog>();
    const auto slow = std::make_shared<SlowOpen>();
    RecordingSpeaker terminal;
    auto speaker = MakeSoundCardSpeaker(terminal, Opener(log, false, slow));
    speaker->Bell();
    speaker->Bell();
    speaker->Bell();
    EXPECT_TRUE(terminal.calls.empty()) << c.name << ": the card gets its moment to open";
    if (c.let_go) slow->LetGo();
    EXPECT_TRUE(LookUntil(*speaker, [&] { return terminal.calls.size() >= 3; })) << c.name;
    speaker->Bell();
    speaker->End();
    std::erase(terminal.calls, "off");  // the card's own silence, a no-op for the terminal
    EXPECT_EQ(terminal.calls, Calls(4, "bell")) << c.name;
    slow->LetGo();
  }
}

// A card that opens only after the first sounds went to the terminal takes
// the sounds after that, and never plays the ones the terminal had.
TEST(SoundCardSpeaker, ACardLateToOpenPlaysOnlyTheSoundsAfterIt) {
  const auto log = std::make_shared<CardLog>();
  const auto slow = std::make_shared<SlowOpen>();
  RecordingSpeaker terminal;
  auto speaker = MakeSoundCardSpeaker(terminal, Opener(log, true, slow));
  speaker->Bell();
  ASSERT_TRUE(LookUntil(*speaker, [&] { return terminal.calls.size() == 1; }));
  slow->LetGo();
  ASSERT_TRUE(LookUntil(*speaker, [&] {
    const std::lock_guard lock(log->mutex);
    return log->opens == 1;
  }));
  speaker->Bell();
  ASSERT_TRUE(LookUntil(*speaker, [&] {
    const std::lock_guard lock(log->mutex);
    return !sound::FindBursts(log->samples, sound::SampleRate).empty() &&
           log->samples.size() > 30000;
  }));
  speaker->End();
  const std::lock_guard lock(log->mutex);
  EXPECT_EQ(sound::FindBursts(log->samples, sound::SampleRate).size(), 1u);
  EXPECT_EQ(terminal.calls, Calls{"bell"});
}

TEST(SoundCardSpeaker, ASilentRunOpensNoCard) {
  const auto log = std::make_shared<CardLog>();
  RecordingSpeaker terminal;
  MakeSoundCardSpeaker(terminal, Opener(log, true)).reset();
  EXPECT_EQ(log->opens, 0);
}

// Waits until the card has been given `count` sounds and a little silence;
// a card that never gets them fails the test.
std::vector<sound::Burst> AwaitBursts(SpeakerSink& speaker, CardLog& log, std::size_t count) {
  std::vector<sound::Burst> bursts;
  const bool given = LookUntil(speaker, [&] {
    const std::lock_guard lock(log.mutex);
    bursts = sound::FindBursts(log.samples, sound::SampleRate);
    return bursts.size() >= count && bursts[count - 1].first + bursts[count - 1].length + 2400 <
                                         static_cast<std::int64_t>(log.samples.size());
  });
  EXPECT_TRUE(given) << "stalled: the card was given " << bursts.size() << " of " << count
                     << " sounds";
  return bursts;
}

// Through the card: three bells, then tormex's beep made in real time; then
// the card rests, and wakes for the next sound.
TEST(SoundCardSpeaker, TheCardPlaysBellsAndTheBeepThenRests) {
  const auto log = std::make_shared<CardLog>();
  RecordingSpeaker terminal;
  auto speaker = MakeSoundCardSpeaker(terminal, Opener(log, true));
  speaker->Bell();
  speaker->Bell();
  speaker->Bell();
  auto bursts = AwaitBursts(*speaker, *log, 3);
  ASSERT_EQ(bursts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bursts[i].length, 23250) << "bell " << i;
    EXPECT_NEAR(bursts[i].hz, 1193182.0 / 1331, 0.5) << "bell " << i;
    if (i > 0) {
      EXPECT_EQ(bursts[i].first - bursts[i - 1].first, 24000) << "bell " << i;
    }
  }

  const auto on = std::chrono::steady_clock::now();
  speaker->ToneOn(900);
  std::this_thread::sleep_for(milliseconds(50));
  speaker->ToneOff();
  const auto held_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - on).count();
  bursts = AwaitBursts(*speaker, *log, 4);
  ASSERT_EQ(bursts.size(), 4u);
  EXPECT_NEAR(bursts[3].hz, 900, 1);
  const double beep_ms = static_cast<double>(bursts[3].length) * 1000 / sound::SampleRate;
  EXPECT_GE(beep_ms, 48) << "held " << held_ms << " ms";
  EXPECT_LE(beep_ms, held_ms + 10) << "held " << held_ms << " ms";

  // Silence: the card is closed and no more buffers are asked for.
  ASSERT_TRUE(LookUntil(*speaker, [&] {
    const std::lock_guard lock(log->mutex);
    return log->closes == 1;
  }));
  int writes_at_rest = 0;
  {
    const std::lock_guard lock(log->mutex);
    writes_at_rest = log->writes;
  }
  std::this_thread::sleep_for(milliseconds(100));
  {
    const std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->writes, writes_at_rest) << "a resting card is not fed";
  }
  speaker->Bell();
  EXPECT_EQ(AwaitBursts(*speaker, *log, 5).size(), 5u) << "the next sound opens it again";
  speaker->End();
  EXPECT_TRUE(terminal.calls.empty());
  EXPECT_EQ(log->opens, 2);
  EXPECT_EQ(log->closes, 2);
}

// A card that played the first sound but cannot be opened again after its
// rest (another program holds it, the sound server is gone): the sounds
// from then on ring on the terminal, none lost, none played by the card.
TEST(SoundCardSpeaker, ACardThatCannotOpenAgainLeavesTheNextSoundsToTheTerminal) {
  const auto log = std::make_shared<CardLog>();
  RecordingSpeaker terminal;
  auto speaker = MakeSoundCardSpeaker(terminal, [log]() -> std::unique_ptr<sound::PcmOutput> {
    const std::lock_guard lock(log->mutex);
    if (++log->opens > 1) return nullptr;
    return std::make_unique<RecordingCard>(log);
  });
  speaker->Bell();
  ASSERT_EQ(AwaitBursts(*speaker, *log, 1).size(), 1u);
  ASSERT_TRUE(LookUntil(*speaker, [&] {
    const std::lock_guard lock(log->mutex);
    return log->closes == 1;
  }));
  speaker->Bell();
  speaker->ToneOn(900);
  ASSERT_TRUE(LookUntil(*speaker, [&] { return terminal.calls.size() >= 2; }));
  speaker->ToneOff();
  speaker->End();
  std::erase(terminal.calls, "off");
  EXPECT_EQ(terminal.calls, (Calls{"bell", "on 900"}));
  const std::lock_guard lock(log->mutex);
  EXPECT_EQ(sound::FindBursts(log->samples, sound::SampleRate).size(), 1u);
  EXPECT_EQ(log->opens, 2);
}

}  // namespace
}  // namespace pc
