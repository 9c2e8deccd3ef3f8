#include "platform/clock.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Clock, TickTimesAreExact) {
  struct Case {
    std::int64_t tick;
    std::int64_t expected_ns;
  };
  // n * 65,536 / 1,193,182 seconds, rounded down to the nanosecond.
  const Case cases[] = {
      {0, 0},
      {1, 54925401},
      {18, 988657220},
      {36, 1977314441},
      {1802, 98975572879},
      {18182, 998653643786},
      {1000000, 54925401154224},
  };
  for (const Case& c : cases) EXPECT_EQ(TickTimeNs(c.tick), c.expected_ns) << c.tick;
}

TEST(Clock, TicksAtInvertsTickTimeWithoutDrift) {
  for (std::int64_t tick = 0; tick <= 1000000; tick += 997) {
    ASSERT_EQ(TicksAt(TickTimeNs(tick)), tick);
    if (tick > 0) {
      ASSERT_EQ(TicksAt(TickTimeNs(tick) - 1), tick - 1);
    }
  }
  // A million ticks later the clock is still on the computed instant.
  EXPECT_EQ(TicksAt(TickTimeNs(1000000) + 1), 1000000);
  EXPECT_EQ(TicksAt(-5), 0);
}

}  // namespace
}  // namespace pc
