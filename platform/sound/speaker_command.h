// One thing the program did to the speaker, as the sound card's thread is
// given it.
#pragma once

#include <cstdint>

namespace pc::sound {

// A command stamped with when the program gave it, so that it sounds at its
// place in the card's stream.
struct SpeakerCommand {
  enum class Kind : std::uint8_t { ToneOn, ToneOff, Bell };
  Kind kind = Kind::ToneOff;
  std::uint16_t tone_hz = 0;
  std::int64_t time_ns = 0;  // steady clock
};

}  // namespace pc::sound
