// A 999-second pause on the scripted back end: virtual time makes it cost
// microseconds of real time.
#include <benchmark/benchmark.h>

#include "platform/scripted/scripted_backend.h"

namespace {

void BM_Virtual999SecondWait(benchmark::State& state) {
  for (auto _ : state) {
    pc::ScriptedBackend backend;
    pc::Machine machine(backend);
    machine.Run([&] {
      bool sleeping = true;
      int countdown = 18182;
      machine.SetTickHandler([&] {
        if (--countdown == 0) sleeping = false;
      });
      while (sleeping) machine.Wait();
    });
    benchmark::DoNotOptimize(backend.NowNs());
  }
}
BENCHMARK(BM_Virtual999SecondWait)->Unit(benchmark::kMicrosecond);

}  // namespace
