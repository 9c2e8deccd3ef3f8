#include "platform/sound/sound_card_speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_device.h"
#include "tests/sound/bursts.h"

namespace pc {
namespace {

using std::chrono::milliseconds;

// What the terminal's bell would have been asked to do.
class RecordingSpeaker : public SpeakerSink {
 public:
  void Bell() override { calls.push_back("bell"); }
  void ToneOn(std::uint16_t tone_hz) override { calls.push_back("on " + std::to_string(tone_hz)); }
  void ToneOff() override { calls.push_back("off"); }
  std::vector<std::string> calls;
};

// Long enough that a slow machine still settles the card before the first
// sound goes on, so each test sees one outcome.
constexpr milliseconds SettleWait{5000};

// Chooses the audio library's driver for the test, and a private folder
// for what the disk driver writes.
class SoundCardSpeakerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "sound_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove_all(dir_);
  }
  void UseDriver(const char* driver, const std::filesystem::path& file = {}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  std::filesystem::path dir_;
};

struct FallbackCase {
  const char* name;
  const char* driver;
  const char* file;  // under the test's folder
};

// No card, or a library that cannot open one: every sound goes to the
// terminal's bell at the moment it is made, in order.
TEST_F(SoundCardSpeakerTest, WithoutACardTheTerminalBellSounds) {
  const FallbackCase cases[] = {
      {"no such audio driver", "absent", "out.raw"},
      {"a driver that fails to open", "disk", "missing/folder/out.raw"},
  };
  for (const FallbackCase& c : cases) {
    UseDriver(c.driver, dir_ / c.file);
    RecordingSpeaker terminal;
    const auto speaker = MakeSoundCardSpeaker(terminal, SettleWait);
    speaker->Bell();
    EXPECT_EQ(terminal.calls, (std::vector<std::string>{"bell"})) << c.name;
    speaker->ToneOn(900);
    speaker->ToneOff();
    speaker->Bell();
    EXPECT_EQ(terminal.calls, (std::vector<std::string>{"bell", "on 900", "off", "bell"}))
        << c.name;
  }
}

TEST_F(SoundCardSpeakerTest, SilentRunOpensNoCard) {
  const std::filesystem::path file = dir_ / "out.raw";
  UseDriver("disk", file);
  RecordingSpeaker terminal;
  MakeSoundCardSpeaker(terminal, SettleWait).reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

// What the card was given: the disk driver's file of 16-bit mono samples.
std::vector<std::int16_t> ReadSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Waits (up to a generous limit) until the card has been given `count`
// sounds followed by a little silence.
std::vector<sound::Burst> AwaitBursts(const std::filesystem::path& file, std::size_t count) {
  std::vector<sound::Burst> bursts;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    const auto samples = ReadSamples(file);
    bursts = sound::FindBursts(samples, sound::SampleRate);
    if (bursts.size() >= count && bursts[count - 1].first + bursts[count - 1].length + 2400 <
                                      static_cast<std::int64_t>(samples.size())) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return bursts;
}

// Through the real card (the audio library's disk driver, which needs no
// hardware): three bells, then tormex's beep made in real time.
TEST_F(SoundCardSpeakerTest, CardPlaysBellsAndTheBeep) {
  const std::filesystem::path file = dir_ / "out.raw";
  UseDriver("disk", file);
  RecordingSpeaker terminal;
  auto speaker = MakeSoundCardSpeaker(terminal, SettleWait);
  speaker->Bell();
  if (!terminal.calls.empty()) GTEST_SKIP() << "the audio library has no disk driver here";
  speaker->Bell();
  speaker->Bell();
  auto bursts = AwaitBursts(file, 3);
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
  bursts = AwaitBursts(file, 4);
  speaker.reset();
  ASSERT_EQ(bursts.size(), 4u);
  EXPECT_NEAR(bursts[3].hz, 900, 1);
  const double beep_ms = static_cast<double>(bursts[3].length) * 1000 / sound::SampleRate;
  EXPECT_GE(beep_ms, 48) << "held " << held_ms << " ms";
  EXPECT_LE(beep_ms, held_ms + 10) << "held " << held_ms << " ms";
  EXPECT_TRUE(terminal.calls.empty());
}

}  // namespace
}  // namespace pc
