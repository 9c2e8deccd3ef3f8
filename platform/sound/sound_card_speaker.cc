#include "platform/sound/sound_card_speaker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sound/sound_device.h"
#include "platform/sound/speaker_renderer.h"

namespace pc {

namespace {

using sound::SpeakerCommand;

// Longest the end of the program waits for bells already rung to be heard.
constexpr std::int64_t MaxBellTailNs = 3 * sound::BellPeriodNs;
// What a sound takes to come out of the card after it is made.
constexpr std::int64_t OutputDelayNs = 50'000'000;

class SoundCardSpeaker final : public SpeakerSink {
 public:
  SoundCardSpeaker(SpeakerSink& fallback, std::chrono::milliseconds open_wait)
      : fallback_(fallback), open_wait_(open_wait), renderer_(sound::SampleRate) {}
  ~SoundCardSpeaker() override;
  SoundCardSpeaker(const SoundCardSpeaker&) = delete;
  SoundCardSpeaker& operator=(const SoundCardSpeaker&) = delete;

  void Bell() override;
  void ToneOn(std::uint16_t tone_hz) override;
  void ToneOff() override;

 private:
  enum class State : std::uint8_t { Closed, Opening, Open, Failed };

  // Opens the card at the first sound; true while sounds go to the card.
  bool ToCard();
  void OpenCard();

  SpeakerSink& fallback_;
  std::chrono::milliseconds open_wait_;
  sound::SpeakerRenderer renderer_;
  std::unique_ptr<sound::SoundDevice> device_;
  std::thread opener_;
  std::mutex mutex_;
  std::condition_variable settled_;
  State state_ = State::Closed;  // under mutex_
  bool to_card_ = false;         // program side: the state last seen
  bool settled_seen_ = false;    // program side: Open or Failed seen
  std::int64_t bells_end_ns_ = 0;
};

void SoundCardSpeaker::OpenCard() {
  std::unique_ptr<sound::SoundDevice> device = sound::SoundDevice::Open(renderer_);
  sound::ForgetThread();
  const std::lock_guard lock(mutex_);
  state_ = device ? State::Open : State::Failed;
  device_ = std::move(device);
  settled_.notify_all();
}

bool SoundCardSpeaker::ToCard() {
  if (settled_seen_) return to_card_;
  std::unique_lock lock(mutex_);
  if (state_ == State::Closed) {
    state_ = State::Opening;
    opener_ = std::thread([this] { OpenCard(); });
    settled_.wait_for(lock, open_wait_, [this] { return state_ != State::Opening; });
  }
  // A card still opening takes the sounds; they play once it is open.
  settled_seen_ = state_ == State::Open || state_ == State::Failed;
  to_card_ = state_ != State::Failed;
  return to_card_;
}

void SoundCardSpeaker::Bell() {
  if (!ToCard()) {
    fallback_.Bell();
    return;
  }
  const std::int64_t now_ns = sound::SteadyNowNs();
  renderer_.Post({SpeakerCommand::Kind::Bell, 0, now_ns});
  bells_end_ns_ = std::max(bells_end_ns_, now_ns) + sound::BellPeriodNs;
}

void SoundCardSpeaker::ToneOn(std::uint16_t tone_hz) {
  if (!ToCard()) {
    fallback_.ToneOn(tone_hz);
    return;
  }
  renderer_.Post({SpeakerCommand::Kind::ToneOn, tone_hz, sound::SteadyNowNs()});
}

void SoundCardSpeaker::ToneOff() {
  if (!ToCard()) {
    fallback_.ToneOff();
    return;
  }
  renderer_.Post({SpeakerCommand::Kind::ToneOff, 0, sound::SteadyNowNs()});
}

// The program has ended: bells it rang last are still let out (on the PC
// the program could not go on before they were done), a tone is cut.
SoundCardSpeaker::~SoundCardSpeaker() {
  if (opener_.joinable()) opener_.join();
  if (!device_) return;
  if (bells_end_ns_ == 0) return;
  const std::int64_t tail_ns = bells_end_ns_ + OutputDelayNs - sound::SteadyNowNs();
  if (tail_ns > 0) {
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(std::min(tail_ns, MaxBellTailNs + OutputDelayNs)));
  }
}

}  // namespace

std::unique_ptr<SpeakerSink> MakeSoundCardSpeaker(SpeakerSink& fallback,
                                                  std::chrono::milliseconds open_wait) {
  return std::make_unique<SoundCardSpeaker>(fallback, open_wait);
}

}  // namespace pc
