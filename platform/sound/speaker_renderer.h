// The sound card's side of the speaker: queues the program's commands and
// turns them into samples, each at the place in the stream that matches
// when the program gave it. A buffer carries what the
// program did during the buffer's own length (and a little more) before the
// card asked for it, so a sound starts about one buffer after the call and
// keeps its length to the sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/sound/sample_clock.h"
#include "platform/sound/speaker_command.h"
#include "platform/sound/square_wave.h"

namespace pc::sound {

// The program's thread and the card's share one renderer under one mutex
// of theirs; the renderer itself knows no threads.
class SpeakerRenderer {
 public:
  // Commands that may wait for the card at once.
  static constexpr std::size_t Capacity = 256;

  explicit SpeakerRenderer(int sample_rate) : clock_(sample_rate), wave_(sample_rate) {}

  // Program side: queues a command for the card. Should the queue ever be
  // full, the command is lost but the tone it leaves is kept, so a tone can
  // never be left sounding. True when the command was queued.
  bool Post(const SpeakerCommand& command);
  // Sound side: fills the next buffer, asked for at program time now_ns.
  void Fill(std::int64_t now_ns, std::span<std::int16_t> out);
  // A command waits for the card.
  bool Waiting() const { return !queue_.empty(); }
  // Sound side: nothing sounds and no command waits.
  bool Silent() const { return wave_.Quiet() && queue_.empty(); }
  // Program side: takes back, in order, the commands the card has not
  // reached, so that they sound elsewhere; the card plays none of them.
  std::vector<SpeakerCommand> TakeBack();
  // Commands the card has reached (or that were taken back) so far.
  std::uint64_t Reached() const { return reached_; }

 private:
  void Apply(const SpeakerCommand& command);
  // Moves the stream back to the program's time where no sound is cut.
  void Resync(std::int64_t wanted_ns);

  std::deque<SpeakerCommand> queue_;
  std::uint64_t reached_ = 0;
  bool overflowed_ = false;            // a command was lost since the queue last emptied
  std::uint16_t program_tone_hz_ = 0;  // the tone the program last left on, 0 for none
  SampleClock clock_;
  SquareWave wave_;
  std::int64_t position_ = 0;  // stream samples rendered so far
};

}  // namespace pc::sound
