// The PC speaker through the sound card, with the terminal's bell behind it.
#pragma once

#include <memory>

#include "platform/sound/pcm_output.h"
#include "platform/speaker.h"

namespace pc {

// Plays tones and the bell through the sound card, which opens on a thread
// of its own at the first sound (a silent run opens none and loads no audio
// library). No call of the program ever waits for the card. A sound the card
// has not started playing a quarter of a second after it was made (the card
// still opening, failed, or stuck) goes to the fallback, the terminal's
// bell, and so do the sounds after it while the card is not playing; none is
// lost and none sounds twice. The card is closed after half a second of
// silence and opened again at the next sound. At the end the bells it is
// playing are let out, and the card let go, within half a second at most.
std::unique_ptr<SpeakerSink> MakeSoundCardSpeaker(SpeakerSink& fallback,
                                                  sound::PcmOpener opener = {});

}  // namespace pc
