// A hundred callers at once, each typing a whole request of its own at
// typing speed: a hundred requests in the spool, each whole and each its
// caller's, none mixed with another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "tests/door/caller.h"
#include "tests/door/door_server.h"
#include "tests/door/request_script.h"

namespace door_test {
namespace {

constexpr int Callers = 100;

TEST(DoorLoad, AHundredCallersAtOnceEachLeaveTheirOwnRequest) {
  if (const std::string why = DoorServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> expected;
  for (int n = 0; n < Callers; ++n) expected.push_back(ScriptedRequestFile(AnswersFor(n)));

  DoorServer server;
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  std::vector<std::unique_ptr<Caller>> callers;
  std::vector<std::unique_ptr<Typist>> typists;
  std::vector<Caller*> all;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < Callers; ++n) {
    // Each from an address of its own, as callers of the world are.
    callers.push_back(std::make_unique<Caller>(
        server, std::vector<std::string>{"-b", "127.0.1." + std::to_string(n + 1)}));
    // 40-80 ms a key, a different pace for each caller.
    typists.push_back(std::make_unique<Typist>(*callers.back(), AnswersFor(n),
                                               std::chrono::milliseconds(40 + n % 41)));
    all.push_back(callers.back().get());
  }
  const bool all_ended = PumpAll(
      all,
      [&] {
        bool ended = true;
        for (std::size_t i = 0; i < callers.size(); ++i) {
          typists[i]->Step();
          ended = callers[i]->Ended() && ended;
        }
        return ended;
      },
      600);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int stuck = 0;
  for (std::size_t i = 0; i < callers.size(); ++i)
    if (!callers[i]->Ended()) {
      if (++stuck <= 3)
        ADD_FAILURE() << "caller " << i << " still at stage "
                      << static_cast<int>(typists[i]->stage()) << " question "
                      << typists[i]->question() << "\n"
                      << callers[i]->Received().substr(0, 0);
    }
  ASSERT_TRUE(all_ended) << stuck << " callers not ended";
  for (const auto& caller : callers) EXPECT_EQ(caller->Status(), 0);

  EXPECT_TRUE(server.WaitForNoProcesses(60));
  std::vector<std::string> spooled = server.Requests();
  ASSERT_EQ(spooled.size(), expected.size()) << server.DoorLog();
  std::sort(spooled.begin(), spooled.end());
  std::sort(expected.begin(), expected.end());
  // Each request is whole and some caller's own; as many as callers, all
  // different, so each caller's is there exactly once.
  EXPECT_EQ(spooled, expected);
  EXPECT_EQ(std::adjacent_find(spooled.begin(), spooled.end()), spooled.end());
  EXPECT_EQ(server.Files("tmp"), std::vector<std::string>{});
  EXPECT_EQ(server.SessionLeftovers(), std::vector<std::string>{});
  std::printf("[ load     ] %d callers, %zu requests spooled intact in %.1f s\n", Callers,
              spooled.size(), seconds);
}

}  // namespace
}  // namespace door_test
