#include "platform/sound/speaker_renderer.h"

namespace pc::sound {

void SpeakerRenderer::Post(const SpeakerCommand& command) {
  if (command.kind == SpeakerCommand::Kind::ToneOn) {
    program_tone_hz_.store(command.tone_hz, std::memory_order_relaxed);
  } else if (command.kind == SpeakerCommand::Kind::ToneOff) {
    program_tone_hz_.store(0, std::memory_order_relaxed);
  }
  if (!queue_.Push(command)) overflowed_.store(true, std::memory_order_release);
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

void SpeakerRenderer::Fill(std::int64_t now_ns, std::span<std::int16_t> out) {
  const auto frames = static_cast<std::int64_t>(out.size());
  clock_.StartBuffer(now_ns, position_, static_cast<int>(frames));
  std::int64_t done = 0;
  while (const SpeakerCommand* command = queue_.Front()) {
    const std::int64_t at = clock_.SampleAt(command->time_ns) - position_;
    if (at >= frames) break;
    if (at > done) {
      wave_.Render(out.subspan(done, at - done));
      done = at;
    }
    Apply(*command);
    queue_.Pop();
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

}  // namespace pc::sound
