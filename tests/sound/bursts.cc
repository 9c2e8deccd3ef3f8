#include "tests/sound/bursts.h"

namespace pc::sound {

namespace {

// Half periods counted between the first and last sign change, over the
// samples between them.
double PitchOf(std::span<const std::int16_t> burst, int sample_rate) {
  std::int64_t first_crossing = -1;
  std::int64_t last_crossing = -1;
  std::int64_t crossings = 0;
  for (std::size_t i = 1; i < burst.size(); ++i) {
    if ((burst[i] > 0) == (burst[i - 1] > 0)) continue;
    if (first_crossing < 0) first_crossing = static_cast<std::int64_t>(i);
    last_crossing = static_cast<std::int64_t>(i);
    ++crossings;
  }
  if (crossings < 3) return 0;
  const double seconds = static_cast<double>(last_crossing - first_crossing) / sample_rate;
  return static_cast<double>(crossings - 1) / 2 / seconds;
}

}  // namespace

std::vector<Burst> FindBursts(std::span<const std::int16_t> samples, int sample_rate) {
  std::vector<Burst> bursts;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < samples.size() && samples[end] != 0) ++end;
    const auto burst = samples.subspan(i, end - i);
    bursts.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(end - i),
                      PitchOf(burst, sample_rate)});
    i = end;
  }
  return bursts;
}

}  // namespace pc::sound
