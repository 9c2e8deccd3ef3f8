// The PC speaker through the sound card.
#pragma once

#include <chrono>
#include <memory>

#include "platform/speaker.h"

namespace pc {

// How long the first sound may wait for the card to open before it goes on
// without it: the time within which a sound must start anyway.
constexpr std::chrono::milliseconds SoundCardOpenWait{10};

// Plays tones and the bell through the sound card; with no device, or a
// library that fails, hands everything to the fallback (the terminal's
// bell), silently, without delay. The card is opened at the first sound, so
// a silent run opens none; no call ever waits for it after that.
std::unique_ptr<SpeakerSink> MakeSoundCardSpeaker(SpeakerSink& fallback,
                                                  std::chrono::milliseconds open_wait =
                                                      SoundCardOpenWait);

}  // namespace pc
