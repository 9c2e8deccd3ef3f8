#include "platform/sound/speaker_renderer.h"

namespace pc::sound {

bool SpeakerRenderer::Post(const SpeakerCommand& command) {
  if (command.kind == SpeakerCommand::Kind::ToneOn) {
    program_tone_hz_ = command.tone_hz;
  } else if (command.kind == SpeakerCommand::Kind::ToneOff) {
    program_tone_hz_ = 0;
  }
  if (queue_.size() == Capacity) {
    overflowed_ = true;
    return false;
  }
  queue_.push_back(command);
  return true;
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
  if (!queue_.empty() && queue_.front().time_ns < wanted_ns) {
    const std::int64_t next_ns = queue_.front().time_ns;
    if (!clock_.Pinned() || next_ns < clock_.TimeOf(position_)) clock_.Pin(next_ns, position_);
    return;
  }
  const std::int64_t drift_ns = clock_.TimeOf(position_) - wanted_ns;
  if (!clock_.Pinned() || drift_ns > ResyncNs || drift_ns < -ResyncNs) {
    clock_.Pin(wanted_ns, position_);
  }
}

void SpeakerRenderer::Fill(std::int64_t now_ns, std::span<std::int16_t> out) {
  const auto frames = static_cast<std::int64_t>(out.size());
  Resync(now_ns - clock_.DurationNs(frames) - ResyncNs);
  std::int64_t done = 0;
  while (!queue_.empty()) {
    const std::int64_t at = clock_.SampleAt(queue_.front().time_ns, position_) - position_;
    if (at >= frames) break;
    if (at > done) {
      wave_.Render(out.subspan(done, at - done));
      done = at;
    }
    Apply(queue_.front());
    queue_.pop_front();
    ++reached_;
  }
  if (queue_.empty() && overflowed_) {
    overflowed_ = false;
    if (program_tone_hz_ == 0) {
      wave_.ToneOff();
    } else {
      wave_.ToneOn(program_tone_hz_);
    }
  }
  wave_.Render(out.subspan(done));
  position_ += frames;
}

std::vector<SpeakerCommand> SpeakerRenderer::TakeBack() {
  std::vector<SpeakerCommand> taken(queue_.begin(), queue_.end());
  reached_ += queue_.size();
  queue_.clear();
  return taken;
}

}  // namespace pc::sound
