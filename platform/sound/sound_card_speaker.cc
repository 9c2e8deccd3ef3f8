#include "platform/sound/sound_card_speaker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/sound/alsa_output.h"
#include "platform/sound/speaker_renderer.h"

namespace pc {

namespace {

using sound::SpeakerCommand;

constexpr std::int64_t NoTime = std::numeric_limits<std::int64_t>::max();
// A sound the card has not reached this long after it was made is heard from
// the terminal instead; the card must be playing again before it gets more.
constexpr std::int64_t HoldNs = 250'000'000;
// Silence after which the card is closed and its thread sleeps.
constexpr std::int64_t RestAfterNs = 500'000'000;
// Longest the end of the program waits for the card, whatever it does.
constexpr std::int64_t EndWaitNs = 500'000'000;
// What a sound takes to come out of the card after it is made.
constexpr std::int64_t OutputDelayNs = 50'000'000;

enum class CardState : std::uint8_t { Opening, Open, Failed };

// What the program's thread and the card's thread share: the queue of
// sounds in the renderer and the card's state, all under one mutex, and one
// condition variable that tells either side the other has moved (a sound
// was queued, the program ends, the card's thread is done). Neither side
// holds the mutex while it waits for the card: the card's thread opens,
// writes and closes it outside. The card's thread holds this too, so that a
// thread left behind at the end (a library that never answers) never
// outlives what it uses.
struct CardShared {
  explicit CardShared(sound::PcmOpener opener_function)
      : opener(std::move(opener_function)), renderer(sound::SampleRate) {}
  ~CardShared() {
    if (news_fd >= 0) close(news_fd);
  }
  CardShared(const CardShared&) = delete;
  CardShared& operator=(const CardShared&) = delete;

  // Wakes the program's wait, which sleeps on news_fd.
  void TellProgram() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(news_fd, &one, sizeof one);
  }

  sound::PcmOpener opener;
  int news_fd = -1;  // made when the card's thread starts
  std::mutex mutex;
  std::condition_variable changed;
  // Under mutex:
  sound::SpeakerRenderer renderer;
  CardState state = CardState::Opening;
  bool quit = false;    // the program has ended
  bool ended = false;   // the card's thread is done
  bool resting = true;  // the card is closed, waiting for a sound
  std::int64_t opening_since_ns = 0;
  std::int64_t last_write_ns = 0;
};

// Sleeps until a sound waits for the card, or the end; false at the end.
bool AwaitSound(CardShared& shared) {
  std::unique_lock lock(shared.mutex);
  shared.changed.wait(lock, [&] { return shared.quit || shared.renderer.Waiting(); });
  return !shared.quit;
}

// Opens the card for the sounds that wait, and tells the program whether it could.
std::unique_ptr<sound::PcmOutput> OpenCard(CardShared& shared, bool again) {
  if (again) {
    const std::lock_guard lock(shared.mutex);
    shared.state = CardState::Opening;
    shared.opening_since_ns = sound::SteadyNowNs();
  }
  std::unique_ptr<sound::PcmOutput> output = shared.opener();
  {
    const std::lock_guard lock(shared.mutex);
    shared.state = output ? CardState::Open : CardState::Failed;
    shared.resting = false;
    shared.last_write_ns = sound::SteadyNowNs();
  }
  shared.TellProgram();
  return output;
}

// Feeds the card until the speaker has been silent for RestAfterNs or the
// program ends; false when the card is lost.
bool PlayUntilSilent(CardShared& shared, sound::PcmOutput& output) {
  std::array<std::int16_t, sound::BufferFrames> buffer{};
  std::int64_t quiet_since_ns = NoTime;
  for (;;) {
    {
      const std::lock_guard lock(shared.mutex);
      if (shared.quit) return true;
      shared.renderer.Fill(sound::SteadyNowNs(), buffer);
    }
    if (!output.Write(buffer)) return false;
    const std::int64_t now_ns = sound::SteadyNowNs();
    bool silent = false;
    {
      const std::lock_guard lock(shared.mutex);
      shared.last_write_ns = now_ns;
      silent = shared.renderer.Silent();
    }
    if (!silent) {
      quiet_since_ns = NoTime;
    } else if (quiet_since_ns == NoTime) {
      quiet_since_ns = now_ns;
    } else if (now_ns - quiet_since_ns >= RestAfterNs) {
      return true;
    }
  }
}

// The card's thread: opens the card when a sound waits, plays while there
// is sound, and closes it once the speaker is silent, so that a program
// waiting after a bell holds no card (nor a sound server's connection, whose
// library wakes on its own) and the thread sleeps until the next sound.
void PlayCard(const std::shared_ptr<CardShared>& shared) {
  bool lost = false;
  for (bool again = false; !lost && AwaitSound(*shared); again = true) {
    std::unique_ptr<sound::PcmOutput> output = OpenCard(*shared, again);
    if (!output) break;
    lost = !PlayUntilSilent(*shared, *output);
    output.reset();  // closes the card, on this thread: it may take its time
    const std::lock_guard lock(shared->mutex);
    shared->resting = true;
  }
  if (lost) {
    {
      const std::lock_guard lock(shared->mutex);
      shared->state = CardState::Failed;
    }
    shared->TellProgram();
  }
  {
    const std::lock_guard lock(shared->mutex);
    shared->ended = true;
  }
  shared->changed.notify_all();
}

class SoundCardSpeaker final : public SpeakerSink {
 public:
  SoundCardSpeaker(SpeakerSink& fallback, sound::PcmOpener opener)
      : fallback_(fallback), shared_(std::make_shared<CardShared>(std::move(opener))) {}
  ~SoundCardSpeaker() override { End(); }
  SoundCardSpeaker(const SoundCardSpeaker&) = delete;
  SoundCardSpeaker& operator=(const SoundCardSpeaker&) = delete;

  void Bell() override { Send({SpeakerCommand::Kind::Bell, 0, sound::SteadyNowNs()}); }
  void ToneOn(std::uint16_t tone_hz) override {
    Send({SpeakerCommand::Kind::ToneOn, tone_hz, sound::SteadyNowNs()});
  }
  void ToneOff() override { Send({SpeakerCommand::Kind::ToneOff, 0, sound::SteadyNowNs()}); }

  int NewsFd() const override { return started_ ? shared_->news_fd : -1; }
  std::int64_t DueNs() const override {
    return unheard_.empty() ? NoTime : unheard_.front().time_ns + HoldNs;
  }
  void Look() override;
  void End() override;

 private:
  struct Unheard {
    std::uint64_t number;
    std::int64_t time_ns;
  };

  void Send(const SpeakerCommand& command);
  void Start();
  CardState State();
  // The card takes new sounds: open (or still opening, briefly) and not stuck.
  bool CardPlays(std::int64_t now_ns);
  bool CardPlaysLocked(std::int64_t now_ns) const;  // the same, with the mutex held
  // The sounds the card has not reached go to the fallback, in order.
  void TakeBack();
  void ToFallback(const SpeakerCommand& command);

  SpeakerSink& fallback_;
  std::shared_ptr<CardShared> shared_;
  std::thread thread_;
  bool started_ = false;
  bool ended_ = false;
  bool failed_ = false;
  std::uint64_t posted_ = 0;
  std::deque<Unheard> unheard_;
  std::int64_t bells_end_ns_ = 0;  // when the bells given to the card are done
};

void SoundCardSpeaker::Start() {
  shared_->news_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  shared_->opening_since_ns = sound::SteadyNowNs();
  started_ = true;
  thread_ = std::thread([shared = shared_] { PlayCard(shared); });
}

CardState SoundCardSpeaker::State() {
  const std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

bool SoundCardSpeaker::CardPlays(std::int64_t now_ns) {
  const std::lock_guard lock(shared_->mutex);
  return CardPlaysLocked(now_ns);
}

bool SoundCardSpeaker::CardPlaysLocked(std::int64_t now_ns) const {
  switch (shared_->state) {
    case CardState::Opening:
      return now_ns - shared_->opening_since_ns < HoldNs;
    case CardState::Open:
      return shared_->resting || now_ns - shared_->last_write_ns < HoldNs;
    case CardState::Failed:
      return false;
  }
  return false;
}

void SoundCardSpeaker::ToFallback(const SpeakerCommand& command) {
  switch (command.kind) {
    case SpeakerCommand::Kind::Bell:
      fallback_.Bell();
      break;
    case SpeakerCommand::Kind::ToneOn:
      fallback_.ToneOn(command.tone_hz);
      break;
    case SpeakerCommand::Kind::ToneOff:
      fallback_.ToneOff();
      break;
  }
}

void SoundCardSpeaker::TakeBack() {
  std::vector<SpeakerCommand> taken;
  {
    const std::lock_guard lock(shared_->mutex);
    taken = shared_->renderer.TakeBack();
    // A tone the card had started must not go on sounding there; it goes
    // with the next sound, the card's thread is not woken for it.
    if (!failed_ &&
        shared_->renderer.Post({SpeakerCommand::Kind::ToneOff, 0, sound::SteadyNowNs()})) {
      ++posted_;
    }
  }
  for (const SpeakerCommand& command : taken) ToFallback(command);
  if (!taken.empty()) bells_end_ns_ = 0;  // the card plays none of them
  unheard_.clear();
}

void SoundCardSpeaker::Look() {
  if (!started_ || ended_) return;
  std::uint64_t news = 0;
  [[maybe_unused]] const ssize_t got = read(shared_->news_fd, &news, sizeof news);
  std::uint64_t reached = 0;
  {
    const std::lock_guard lock(shared_->mutex);
    reached = shared_->renderer.Reached();
    if (shared_->state == CardState::Failed) failed_ = true;
  }
  while (!unheard_.empty() && unheard_.front().number <= reached) unheard_.pop_front();
  const std::int64_t now_ns = sound::SteadyNowNs();
  if (failed_ || (!unheard_.empty() && now_ns >= DueNs())) TakeBack();
}

void SoundCardSpeaker::Send(const SpeakerCommand& command) {
  if (!started_) Start();
  Look();
  bool queued = false;
  if (!ended_ && !failed_) {
    const std::lock_guard lock(shared_->mutex);
    queued = CardPlaysLocked(command.time_ns) && shared_->renderer.Post(command);
  }
  if (!queued) {
    ToFallback(command);
    return;
  }
  shared_->changed.notify_all();
  unheard_.push_back({++posted_, command.time_ns});
  if (command.kind == SpeakerCommand::Kind::Bell) {
    bells_end_ns_ = std::max(bells_end_ns_, command.time_ns) + sound::BellPeriodNs;
  }
}

// The program has ended: the sounds the card has yet to reach get the
// moment left to start, the bells it is playing are let out (on the PC the
// program could not go on before they were done), a tone is cut, and the
// card is let go; all within EndWaitNs, whatever the card does. What it
// could not take goes to the fallback.
void SoundCardSpeaker::End() {
  if (!started_ || ended_) return;
  const std::int64_t give_up_ns = sound::SteadyNowNs() + EndWaitNs;
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  Look();
  while (!failed_ && !unheard_.empty() && sound::SteadyNowNs() < give_up_ns &&
         CardPlays(sound::SteadyNowNs())) {
    pause();
    Look();
  }
  const bool card_took_all = !failed_ && unheard_.empty();
  TakeBack();
  if (card_took_all && bells_end_ns_ != 0 && State() == CardState::Open) {
    while (sound::SteadyNowNs() < std::min(bells_end_ns_ + OutputDelayNs, give_up_ns)) pause();
  }
  ended_ = true;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->quit = true;
    shared_->changed.notify_all();
    const auto left =
        std::chrono::nanoseconds(std::max<std::int64_t>(give_up_ns - sound::SteadyNowNs(), 0));
    shared_->changed.wait_for(lock, left, [&] { return shared_->ended; });
    if (!shared_->ended) {
      // The library does not answer: the thread is left to the process's exit.
      lock.unlock();
      thread_.detach();
      return;
    }
  }
  thread_.join();
}

}  // namespace

std::unique_ptr<SpeakerSink> MakeSoundCardSpeaker(SpeakerSink& fallback, sound::PcmOpener opener) {
  if (!opener) opener = sound::OpenAlsaOutput;
  return std::make_unique<SoundCardSpeaker>(fallback, std::move(opener));
}

}  // namespace pc
