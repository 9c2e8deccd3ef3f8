#include "platform/sound/speaker_renderer.h"

namespace pc::sound {

bool SpeakerRenderer::Post(const SpeakerCommand& command) {
  if (command.kind == SpeakerCommand::Kind::ToneOn) {
    program_tone_hz_.store(command.tone_hz, std::memory_order_relaxed);
  } else if (command.kind == SpeakerCommand::Kind::ToneOff) {
    program_tone_hz_.store(0, std::memory_order_relaxed);
  }
  if (queue_.Push(command)) return true;
  overflowed_.store(true, std::memory_order_release);
  return false;
}

void SpeakerRenderer::Apply(const SpeakerCommand& command) {
  switch (command.kind) {
    case SpeakerCommand::Kind::ToneOn:
      wave_.ToneOn(command.tone_hz);
      break;
    case SpeakerCommand::Kind::ToneOff:
      wave_.ToneOff();
      break;
    case SpeakerCommand::Kind::Bell:
      wave_.Bell();
      break;
  }
}

namespace {

// The card's clock and the program's drift apart, and the card may ask for
// several buffers at once or none for a while: past this the stream is
// moved back to the program's time. A buffer carries what happened this
// much further back as well, so that a drift up to it never makes a
// command late.
constexpr std::int64_t ResyncNs = 2'000'000;

}  // namespace

void SpeakerRenderer::Resync(std::int64_t wanted_ns) {
  // A sound in progress keeps the stream's pace, so that it keeps its length.
  if (clock_.Pinned() && !wave_.Quiet()) return;
  // Sounds made while the card was not listening (still opening, or
  // stalled) start now and keep their lengths and the gaps between them.
  const SpeakerCommand* next = queue_.Front();
  if (next != nullptr && next->time_ns < wanted_ns) {
    if (!clock_.Pinned() || next->time_ns < clock_.TimeOf(position_)) {
      clock_.Pin(next->time_ns, position_);
    }
    return;
  }
  const std::int64_t drift_ns = clock_.TimeOf(position_) - wanted_ns;
  if (!clock_.Pinned() || drift_ns > ResyncNs || drift_ns < -ResyncNs) {
    clock_.Pin(wanted_ns, position_);
  }
}

void SpeakerRenderer::Fill(std::int64_t now_ns, std::span<std::int16_t> out) {
  const std::lock_guard lock(consumer_);
  const auto frames = static_cast<std::int64_t>(out.size());
  Resync(now_ns - clock_.DurationNs(frames) - ResyncNs);
  std::int64_t done = 0;
  while (const SpeakerCommand* command = queue_.Front()) {
    const std::int64_t at = clock_.SampleAt(command->time_ns, position_) - position_;
    if (at >= frames) break;
    if (at > done) {
      wave_.Render(out.subspan(done, at - done));
      done = at;
    }
    Apply(*command);
    queue_.Pop();
    reached_.fetch_add(1, std::memory_order_release);
  }
  if (queue_.Front() == nullptr && overflowed_.exchange(false, std::memory_order_acquire)) {
    const std::uint16_t tone_hz = program_tone_hz_.load(std::memory_order_relaxed);
    if (tone_hz == 0) {
      wave_.ToneOff();
    } else {
      wave_.ToneOn(tone_hz);
    }
  }
  wave_.Render(out.subspan(done));
  position_ += frames;
}

bool SpeakerRenderer::Silent() {
  const std::lock_guard lock(consumer_);
  return wave_.Quiet() && queue_.Front() == nullptr;
}

std::vector<SpeakerCommand> SpeakerRenderer::TakeBack() {
  const std::lock_guard lock(consumer_);
  std::vector<SpeakerCommand> taken;
  while (const SpeakerCommand* command = queue_.Front()) {
    taken.push_back(*command);
    queue_.Pop();
    reached_.fetch_add(1, std::memory_order_release);
  }
  return taken;
}

}  // namespace pc::sound
