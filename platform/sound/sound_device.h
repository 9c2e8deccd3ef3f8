// The sound card, opened through the audio library: a mono stream whose
// samples the renderer fills on the library's own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/speaker_renderer.h"

namespace pc::sound {

// The stream the renderer is asked to fill; the library converts it to
// whatever the card takes.
constexpr int SampleRate = 48000;
// Samples a buffer: about 5 ms, so a sound is heard soon after the call.
constexpr int BufferFrames = 256;

// The program's time as the speaker's commands and the card's buffers are
// stamped with it.
std::int64_t SteadyNowNs();

// Lets go of what the audio library keeps for the calling thread: the last
// call on a thread that opened the card.
void ForgetThread();

class SoundDevice {
 public:
  // Opens the card and starts the stream, or returns null when there is no
  // card or the library fails. Says nothing on the terminal either way.
  // Blocks while the library connects: call it off the program's path.
  static std::unique_ptr<SoundDevice> Open(SpeakerRenderer& renderer);
  // Stops the stream and closes the card.
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

 private:
  explicit SoundDevice(std::uint32_t id) : id_(id) {}
  std::uint32_t id_;
};

}  // namespace pc::sound
