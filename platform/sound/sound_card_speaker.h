// The PC speaker through the sound card.
#pragma once

#include <chrono>
#include <memory>

#include "platform/speaker.h"

namespace pc {

// How long the first sound may wait for the card to open, or to be found
// missing, before it goes on without it: the libraries take a few
// milliseconds, so the program's first sound is held that long, once, and
// the terminal's bell still sounds when there is no card.
constexpr std::chrono::milliseconds SoundCardOpenWait{50};

// Plays tones and the bell through the sound card; with no device, or a
// library that fails, hands everything to the fallback (the terminal's
// bell), silently, without delay. The card is opened at the first sound, so
// a silent run opens none; no call ever waits for it after that.
std::unique_ptr<SpeakerSink> MakeSoundCardSpeaker(
    SpeakerSink& fallback, std::chrono::milliseconds open_wait = SoundCardOpenWait);

}  // namespace pc
