// What a speaker call costs the program: with no card (straight to the
// terminal's bell) and with a card open (a hand-over to the card's thread).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/sound/sound_card_speaker.h"

namespace {

class CountingSpeaker : public pc::SpeakerSink {
 public:
  void Bell() override { ++calls; }
  void ToneOn(std::uint16_t /*tone_hz*/) override { ++calls; }
  void ToneOff() override { ++calls; }
  long calls = 0;
};

// The card's output goes to a file in the temporary folder; no driver
// named means the library's own choice on this machine.
void UseDriver(const char* driver) {
  if (driver == nullptr) {
    unsetenv("SDL_AUDIODRIVER");
    return;
  }
  setenv("SDL_AUDIODRIVER", driver, 1);
  setenv("SDL_DISKAUDIOFILE", "/tmp/sound_card_bench.raw", 1);
}

// The first sound: the card is opened (or found missing) then.
void BM_FirstSound(benchmark::State& state, const char* driver) {
  UseDriver(driver);
  CountingSpeaker terminal;
  for (auto _ : state) {
    auto speaker = pc::MakeSoundCardSpeaker(terminal);
    speaker->ToneOn(900);
    speaker->ToneOff();
    state.PauseTiming();
    speaker.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_FirstSound, no_driver, "absent")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstSound, disk_card, "disk")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstSound, this_machine, nullptr)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

// A tone switched on and off once the card's fate is settled.
void BM_ToneOnOff(benchmark::State& state, const char* driver) {
  UseDriver(driver);
  CountingSpeaker terminal;
  auto speaker = pc::MakeSoundCardSpeaker(terminal, std::chrono::milliseconds(5000));
  speaker->ToneOff();
  for (auto _ : state) {
    speaker->ToneOn(900);
    speaker->ToneOff();
  }
  state.counters["to_terminal"] = static_cast<double>(terminal.calls);
}
BENCHMARK_CAPTURE(BM_ToneOnOff, no_driver, "absent");
BENCHMARK_CAPTURE(BM_ToneOnOff, disk_card, "disk");

}  // namespace
