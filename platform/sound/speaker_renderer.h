// The sound card's side of the speaker: takes the program's commands from
// the hand-over ring and turns them into samples, each at the place in the
// stream that matches when the program gave it. A buffer carries what the
// program did during the buffer's own length (and a little more) before the
// card asked for it, so a sound starts about one buffer after the call and
// keeps its length to the sample.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/sound/command_queue.h"
#include "platform/sound/sample_clock.h"
#include "platform/sound/square_wave.h"

namespace pc::sound {

class SpeakerRenderer {
 public:
  explicit SpeakerRenderer(int sample_rate) : clock_(sample_rate), wave_(sample_rate) {}

  // Program side: hands a command over without waiting. Should the ring
  // ever be full, the command is lost but the tone it leaves is kept, so a
  // tone can never be left sounding. True when the command was handed over.
  bool Post(const SpeakerCommand& command);
  // Sound side: fills the next buffer, asked for at program time now_ns.
  void Fill(std::int64_t now_ns, std::span<std::int16_t> out);
  // Sound side: nothing sounds and no command waits.
  bool Silent();
  // Program side: takes back, in order, the commands the card has not
  // reached, so that they sound elsewhere; the card plays none of them.
  std::vector<SpeakerCommand> TakeBack();
  // Commands the card has reached (or that were taken back) so far.
  std::uint64_t Reached() const { return reached_.load(std::memory_order_acquire); }

 private:
  void Apply(const SpeakerCommand& command);
  // Moves the stream back to the program's time where no sound is cut.
  void Resync(std::int64_t wanted_ns);

  std::mutex consumer_;  // one taker of commands at a time: the card or TakeBack
  std::atomic<std::uint64_t> reached_{0};
  CommandQueue queue_;
  std::atomic<bool> overflowed_{false};
  std::atomic<std::uint16_t> program_tone_hz_{0};
  SampleClock clock_;
  SquareWave wave_;
  std::int64_t position_ = 0;  // stream samples rendered so far
};

}  // namespace pc::sound
