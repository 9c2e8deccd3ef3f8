#include "platform/terminal/terminal_bell.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

constexpr std::int64_t Ms = 1'000'000;

// Bells in a row ring a quarter of a second apart, each when it is due.
TEST(TerminalBell, BellsInARowRingAQuarterSecondApart) {
  struct Step {
    std::int64_t at_ms;
    bool rings;
  };
  const Step steps[] = {{0, true},    {0, false},   {249, false}, {250, true},
                        {260, false}, {499, false}, {500, true},  {900, false}};
  TerminalBell bell;
  bell.Bell();
  bell.Bell();
  bell.Bell();
  for (const Step& step : steps) {
    EXPECT_EQ(bell.TakeDue(step.at_ms * Ms), step.rings) << "at " << step.at_ms << " ms";
  }
  EXPECT_EQ(bell.NextDueNs(), NoDeadline) << "all three rung";
}

TEST(TerminalBell, TheNextBellIsDueAPaceAfterTheLast) {
  TerminalBell bell;
  bell.Bell();
  ASSERT_TRUE(bell.TakeDue(1000 * Ms));
  bell.Bell();
  EXPECT_EQ(bell.NextDueNs(), 1250 * Ms);
  EXPECT_FALSE(bell.TakeDue(1100 * Ms));
  EXPECT_TRUE(bell.TakeDue(1250 * Ms));
}

// A burst of bells (keys pasted, each one wrong) leaves a second of bells,
// not minutes; a tone held on rings once however often it is started.
TEST(TerminalBell, ABurstLeavesASecondOfBells) {
  TerminalBell bell;
  for (int i = 0; i < 1000; ++i) bell.Bell();
  EXPECT_EQ(bell.Queued(), 4);
  int rung = 0;
  for (std::int64_t t = 0; t < 10'000 * Ms; t += 10 * Ms) rung += bell.TakeDue(t) ? 1 : 0;
  EXPECT_EQ(rung, 4);

  TerminalBell tone;
  tone.ToneOn(900);
  tone.ToneOn(440);
  tone.ToneOff();
  tone.ToneOn(900);
  EXPECT_EQ(tone.Queued(), 2);
}

}  // namespace
}  // namespace pc
