// Reads sounds back out of rendered samples: each stretch of sound, where
// it starts, how long it lasts and its pitch from its zero crossings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc::sound {

struct Burst {
  std::int64_t first = 0;   // sample
  std::int64_t length = 0;  // samples
  double hz = 0;            // 0 when too short to measure
};

// Every run of non-silent samples (a square wave never passes through 0).
std::vector<Burst> FindBursts(std::span<const std::int16_t> samples, int sample_rate);

}  // namespace pc::sound
