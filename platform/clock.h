// The PC clock: the timer tick at 1,193,182 / 65,536 Hz, counted from the
// program's start. Tick n falls at exactly n * 65,536 / 1,193,182 seconds,
// computed each time, so that no wait drifts however long it is.
#pragma once

#include <cstdint>

namespace pc {

__extension__ using WideInt = __int128;  // wide enough for tick * 65,536 * 10^9

constexpr std::int64_t TimerHz = 1'193'182;
constexpr std::int64_t TimerDivisor = 65'536;
constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t NsPerMs = 1'000'000;

// The moment of tick n, in nanoseconds from the program's start (rounded down).
constexpr std::int64_t TickTimeNs(std::int64_t tick) {
  return static_cast<std::int64_t>(static_cast<WideInt>(tick) * TimerDivisor * NsPerSecond /
                                   TimerHz);
}

// How many ticks have fallen by the moment time_ns.
constexpr std::int64_t TicksAt(std::int64_t time_ns) {
  if (time_ns < 0) return 0;
  auto ticks = static_cast<std::int64_t>(static_cast<WideInt>(time_ns) * TimerHz /
                                         (static_cast<WideInt>(TimerDivisor) * NsPerSecond));
  while (TickTimeNs(ticks + 1) <= time_ns) ++ticks;
  while (ticks > 0 && TickTimeNs(ticks) > time_ns) --ticks;
  return ticks;
}

}  // namespace pc
