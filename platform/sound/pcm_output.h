// A sound card's output stream as the speaker's sound thread drives it:
// 16-bit mono samples at SampleRate, written in buffers, opened while the
// speaker sounds and closed while it is silent.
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
  // (about a buffer's time); false once the card is lost. The stream starts
  // at the first Write; destroying the output stops it, drops what is
  // queued (silence by then) and closes the card.
  virtual bool Write(std::span<const std::int16_t> samples) = 0;
};

// Opens the card, or gives null when there is none or the library fails;
// called again at the first sound after each silence.
// May block for as long as the library takes (a sound server that does not
// answer): it runs on the sound thread, never on the program's.
using PcmOpener = std::function<std::unique_ptr<PcmOutput>()>;

// The system's monotonic clock, which the speaker's commands are stamped with.
std::int64_t SteadyNowNs();

}  // namespace pc::sound
