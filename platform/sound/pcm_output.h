// A sound card's output stream as the speaker's sound thread drives it:
// 16-bit mono samples at SampleRate, written in buffers, stopped while the
// speaker is silent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace pc::sound {

// The stream the speaker is rendered into; the library converts it to
// whatever the card takes.
constexpr int SampleRate = 48000;
// Samples a buffer: about 5 ms, so a sound is heard soon after the call.
constexpr int BufferFrames = 256;

class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  // Queues the samples for the card, blocking while the card has no room
  // (about a buffer's time); false once the card is lost.
  virtual bool Write(std::span<const std::int16_t> samples) = 0;
  // Stops the stream, dropping what is queued: the card and the thread then
  // rest until the next Write, which starts it again.
  virtual void Stop() = 0;
};

// Opens the card, or gives null when there is none or the library fails.
// May block for as long as the library takes (a sound server that does not
// answer): it runs on the sound thread, never on the program's.
using PcmOpener = std::function<std::unique_ptr<PcmOutput>()>;

// The system's monotonic clock, which the speaker's commands are stamped with.
std::int64_t SteadyNowNs();

}  // namespace pc::sound
