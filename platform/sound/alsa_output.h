// The sound card through ALSA's library, loaded with dlopen at the first
// sound: a silent run, and the start of every run, load nothing of it.
#pragma once

#include <memory>

#include "platform/sound/pcm_output.h"

namespace pc::sound {

// Opens the default ALSA device (which is PipeWire's or PulseAudio's where
// a sound server runs); null when the library is missing or the device
// cannot be opened. Says nothing on the terminal either way.
std::unique_ptr<PcmOutput> OpenAlsaOutput();

}  // namespace pc::sound
