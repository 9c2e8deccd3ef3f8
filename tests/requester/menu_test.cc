#include <gtest/gtest.h>

#include "requester/texts.h"
#include "screens/stored_screens.h"
#include "tests/requester/zolty_run.h"

namespace requester {
namespace {

using Lines = std::vector<std::string>;

const std::string Star = "*";
const std::string Enter = "\r";

// Row 14 carries the picture's last row from column 31 on, under the line.
std::string Row14Line(const pc::Snapshot& screen) {
  return screen.Row(13).substr(0, 30);
}

TEST(MainMenu, OptionOneShowsAWordASecondThenWaitsForEver) {
  ZoltyRun run;
  for (const double t : {0.5, 1.5, 2.5, 3.5, 4.5, 100.0}) run.Snap(t);
  run.Go(120);
  EXPECT_EQ(run.exit_code, pc::Machine::NotEnded);
  const Lines upto[] = {
      {"Hit Enter For..."},
      {"Hit Enter For...", "HOT"},
      {"Hit Enter For...", "HOT", "STEAMY"},
      {"Hit Enter For...", "HOT", "STEAMY", "SIZZLING"},
      {"Hit Enter For...", "HOT", "STEAMY", "SIZZLING", "ASCII REQUESTS?"},
      {"Hit Enter For...", "HOT", "STEAMY", "SIZZLING", "ASCII REQUESTS?"},
  };
  for (std::size_t i = 0; i < std::size(upto); ++i) {
    const pc::Snapshot& screen = run.At(i);
    EXPECT_EQ(Row14Line(screen), "Press * to go onto next option") << i;
    Lines below = LinesFrom14(screen);
    below.erase(below.begin());
    EXPECT_EQ(below, upto[i]) << "snapshot " << i;
  }
  EXPECT_EQ(run.At(5).cells, run.At(4).cells);
}

TEST(MainMenu, EachWordComesEighteenTicksAfterTheLast) {
  ZoltyRun run;
  // Just before and just after the 18th, 36th, 54th and 72nd tick.
  for (const int tick : {18, 36, 54, 72}) {
    run.backend.SnapshotAt(pc::TickTimeNs(tick) - 1);
    run.backend.SnapshotAt(pc::TickTimeNs(tick));
  }
  run.Go(10);
  for (int word = 0; word < 4; ++word) {
    const std::size_t before = LinesFrom14(run.At(2 * word)).size();
    const std::size_t after = LinesFrom14(run.At(2 * word + 1)).size();
    EXPECT_EQ(before, 2u + word) << word;
    EXPECT_EQ(after, 3u + word) << word;
  }
}

// A loop of polls with nothing typed: the host sleeps once until a key comes,
// never at the ticks between, and the loop polls only a handful of times.
TEST(MainMenu, ALoopOfPollsSleepsOnceUntilAKey) {
  struct Case {
    const char* name;
    std::string keys_at_start;
    double last_word_pause;  // a moment inside the pause before the loop's word
  };
  const Case cases[] = {
      {"option 1, after ASCII REQUESTS?", "", 2.5},
      {"option 2, after TRIVIA?", Star, 3.5},
  };
  for (const Case& c : cases) {
    ZoltyRun run;
    run.Type(0, c.keys_at_start);
    run.Type(100, "x");
    std::int64_t waits = -1, polls = -1, waits_after = -1, polls_after = -1;
    run.backend.OnWait([&](const pc::Display&, std::int64_t now_ns) {
      if (now_ns >= pc::Seconds(c.last_word_pause) && waits < 0) {
        waits = run.backend.Waits();
        polls = run.backend.Polls();
      }
      if (now_ns >= pc::Seconds(100) && waits_after < 0) {
        waits_after = run.backend.Waits();
        polls_after = run.backend.Polls();
      }
    });
    run.Go(101);
    EXPECT_EQ(waits_after - waits, 2) << c.name << ": the word's pause, then the loop's one sleep";
    EXPECT_LE(polls_after - polls, 12) << c.name << ": the loop polls a few times, then sleeps";
  }
}

// Which poll of the loop "Enter, *" takes a key follows from the tick it
// comes in, however long the loop has waited: the Enter poll waits through
// the even ticks from the word's tick 72 on, the * poll through the odd ones.
TEST(MainMenu, AfterALongWaitTheKeysTickSaysWhichPollTakesIt) {
  struct Case {
    std::int64_t tick;  // the key comes 1 ms after this tick
    bool request_starts;
  };
  const Case cases[] = {{72, true}, {73, false}, {1000, true}, {1001, false}, {20001, false}};
  for (const Case& c : cases) {
    ZoltyRun run;
    const std::int64_t key_ns = pc::TickTimeNs(c.tick) + pc::Ms(1);
    run.backend.KeyAt(key_ns, pc::Key::Enter);
    run.backend.SnapshotAt(key_ns + pc::Ms(500));
    run.Go(static_cast<double>(key_ns) / pc::NsPerSecond + 1);
    const bool started = run.At(0).TrimmedRow(13).substr(0, 26) == "jEW sELECTED aSCII rEQUEST";
    EXPECT_EQ(started, c.request_starts) << "Enter after tick " << c.tick;
  }
}

TEST(MainMenu, AKeyInAPauseIsTakenByTheNextPollsOrLost) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::string>> keys;
    double look_at;
    std::string row16;  // what stands on row 16 then
  };
  const Case cases[] = {
      {"Enter during the pause before HOT is lost", {{0.5, Enter}}, 6, "HOT"},
      {"Enter during the pause before STEAMY starts the request", {{1.5, Enter}}, 1.6, ""},
      {"* during the pause before HOT moves on to option 2", {{0.5, Star}}, 6, "UNADULTERATED"},
      {"* during the pause before STEAMY is lost", {{1.5, Star}}, 6, "HOT"},
      {"another key ends the pause and is lost", {{0.5, "x"}}, 0.6, "HOT"},
      {"a single * during a pause of option 2 is lost",
       {{0, Star}, {0.5, Star}},
       8,
       "UNADULTERATED"},
      {"two keys in a pause of option 2: the second * moves on", {{0, Star}, {0.5, "x*"}}, 0.6, ""},
      {"a single * during a pause of option 3 is lost", {{0, "*x*"}, {0.5, Star}}, 8, "TEMPTING"},
  };
  for (const Case& c : cases) {
    ZoltyRun run;
    for (const auto& [t, keys] : c.keys) run.Type(t, keys);
    run.Snap(c.look_at);
    run.Go(c.look_at + 1);
    EXPECT_EQ(run.At(0).TrimmedRow(15), c.row16) << c.name;
  }
}

TEST(MainMenu, EnterDuringThePauseBeforeSteamyStartsTheRequest) {
  ZoltyRun run;
  run.Type(1.5, Enter);
  run.Snap(1.6);
  run.Go(2);
  EXPECT_EQ(run.At(0).TrimmedRow(13).substr(0, 26), "jEW sELECTED aSCII rEQUEST");
  EXPECT_EQ(run.backend.Bells(), 3);
}

TEST(MainMenu, OptionThreeRepaintsItsBlockEveryFiveSeconds) {
  ZoltyRun run;
  run.Type(0, "*x*");  // to option 2 at its first poll, then to option 3
  // The hidden cursor follows the print position: it shows which line is next.
  for (const double t : {0.5, 1.5, 4.5, 5.5, 6.5, 10.5}) run.Snap(t);
  run.Go(11);
  const int cursor_rows[] = {16, 17, 20, 16, 17, 16};
  for (std::size_t i = 0; i < std::size(cursor_rows); ++i) {
    EXPECT_EQ(run.At(i).cursor.row + 1, cursor_rows[i]) << "snapshot " << i;
  }
  const Lines block = {"Hit Enter For...", "TEMPTING",   "FIENDISH",
                       "DEVIOUS",          "UNDULATING", "EXIT?"};
  Lines below = LinesFrom14(run.At(5));
  below.erase(below.begin());
  EXPECT_EQ(below, block);
  EXPECT_EQ(run.At(5).cells, run.At(3).cells) << "after the first block the screen stays";
}

TEST(MainMenu, StarInOptionThreeGoesBackToAFreshOptionOne) {
  ZoltyRun run;
  run.Type(0, "*x*x*");
  run.Snap(0.5);
  run.Go(1);
  EXPECT_EQ(Row14Line(run.At(0)), "Press * to go onto next option");
  EXPECT_EQ(LinesFrom14(run.At(0)), (Lines{run.At(0).TrimmedRow(13), "Hit Enter For..."}));
}

TEST(MainMenu, LeavingFromTheFirstPollOfOptionThree) {
  ZoltyRun run;
  run.Type(0, "*x*\r");
  run.Go(10);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.backend.Bells(), 3);
  EXPECT_EQ(run.End().Row(0).substr(0, 22), "jEW sELECTED tEW lEAVE");
  EXPECT_EQ(run.End().Row(1).substr(0, CreditLine.size()), CreditLine);
  EXPECT_EQ(run.backend.NowNs(), pc::TickTimeNs(36)) << "the two-second pause";
  EXPECT_TRUE(run.End().cursor.visible);
  EXPECT_EQ(run.End().cursor.row, 2);
}

TEST(MainMenu, LeavingRightAfterExitPutsTheFarewellOnRow21) {
  struct Case {
    const char* name;
    std::string keys;  // typed during the pause before "EXIT?", which the first ends
  };
  const Case cases[] = {
      {"Enter at the poll right after EXIT?", Enter},
      // The two polls behind "EXIT?" take "x" and "y"; the next block's first
      // polls, before it prints a line, take Enter.
      {"Enter at the first polls of the next block", "xy" + Enter},
  };
  for (const Case& c : cases) {
    ZoltyRun run;
    run.Type(0, "*x*");
    run.Type(4.5, c.keys);
    run.Go(20);
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.End().TrimmedRow(19), "EXIT?") << c.name;
    EXPECT_EQ(run.End().TrimmedRow(20), "jEW sELECTED tEW lEAVE") << c.name;
    EXPECT_EQ(run.End().TrimmedRow(21), CreditLine) << c.name;
    EXPECT_EQ(run.backend.Bells(), 3) << c.name;
  }
}

TEST(MainMenu, TheLogoStandsBehindTheOptions) {
  ZoltyRun run;
  run.Snap(0.5);
  run.Go(1);
  // Rows 1-13 are the picture's own; row 14 keeps it right of the line.
  for (int row = 0; row < 13; ++row) EXPECT_NE(run.At(0).TrimmedRow(row), "") << row;
  EXPECT_NE(run.At(0).Row(13).substr(30), std::string(50, ' '));
}

}  // namespace
}  // namespace requester
