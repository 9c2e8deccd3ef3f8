#include "platform/scripted/scripted_backend.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// A program that sleeps the PC way: a flag cleared by the tick or key handler.
void SleepTicks(Machine& machine, int ticks) {
  bool sleeping = true;
  int countdown = ticks;
  machine.SetTickHandler([&] {
    if (sleeping && --countdown == 0) sleeping = false;
  });
  machine.keyboard().SetKeyDownHandler([&] { sleeping = false; });
  while (sleeping) machine.Wait();
  machine.SetTickHandler(nullptr);
  machine.keyboard().SetKeyDownHandler(nullptr);
}

TEST(ScriptedBackend, VirtualTimeAdvancesOnlyWhileWaiting) {
  ScriptedBackend backend;
  Machine machine(backend);
  const int code = machine.Run([&] {
    EXPECT_EQ(machine.NowNs(), 0);
    SleepTicks(machine, 18182);
    EXPECT_EQ(machine.NowNs(), TickTimeNs(18182));
    machine.dos().Exit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(backend.ExitCode(), 7);
  EXPECT_EQ(backend.NowNs(), 998653643786);
}

TEST(ScriptedBackend, KeyAtATimeEndsTheWaitAndIsBuffered) {
  ScriptedBackend backend;
  Machine machine(backend);
  backend.KeyAt(Seconds(0.5), Key::Enter);
  machine.Run([&] {
    SleepTicks(machine, 18);
    EXPECT_EQ(machine.NowNs(), Seconds(0.5));
    EXPECT_EQ(machine.keyboard().Take(), (Keystroke{13, 0x1C}));
  });
}

TEST(ScriptedBackend, KeysAtTheNextWaitArriveWithoutTimePassing) {
  ScriptedBackend backend;
  Machine machine(backend);
  backend.TypeAtNextWait("hi");
  machine.Run([&] {
    machine.Wait();
    EXPECT_EQ(machine.NowNs(), 0);
    EXPECT_EQ(machine.keyboard().Take()->character, 'h');
    EXPECT_EQ(machine.keyboard().Take()->character, 'i');
    EXPECT_TRUE(machine.keyboard().Empty());
  });
}

TEST(ScriptedBackend, SnapshotsShowTheScreenAtTheirTime) {
  ScriptedBackend backend;
  Machine machine(backend);
  backend.SnapshotAt(Seconds(0.5));
  backend.SnapshotAt(Seconds(1.5));
  machine.Run([&] {
    machine.display().Colour().StoreCell(0, '1', 7);
    SleepTicks(machine, 18);
    machine.display().Colour().StoreCell(0, '2', 7);
    SleepTicks(machine, 18);
  });
  ASSERT_EQ(backend.Snapshots().size(), 2u);
  EXPECT_EQ(backend.Snapshots()[0].Char(0, 0), '1');
  EXPECT_EQ(backend.Snapshots()[1].Char(0, 0), '2');
  EXPECT_EQ(backend.FinalScreen().TrimmedRow(0), "2");
}

TEST(ScriptedBackend, AWaitForeverStopsAtTheTimeLimit) {
  ScriptedBackend backend;
  Machine machine(backend);
  backend.SetTimeLimit(Seconds(10));
  const int code = machine.Run([&] {
    for (;;) machine.Wait();
  });
  EXPECT_EQ(code, Machine::NotEnded);
  EXPECT_EQ(backend.NowNs(), Seconds(10));
}

TEST(ScriptedBackend, TerminationRunsTheShutdownHandler) {
  ScriptedBackend backend;
  Machine machine(backend);
  bool shut_down = false;
  backend.TerminateAt(Seconds(1), 15);
  machine.SetShutdownHandler([&] { shut_down = true; });
  EXPECT_EQ(machine.Run([&] {
    for (;;) machine.Wait();
  }),
            128 + 15);
  EXPECT_TRUE(shut_down);
}

TEST(ScriptedBackend, CtrlBreakAndLoneModifiers) {
  ScriptedBackend backend;
  Machine machine(backend);
  int breaks = 0, downs = 0;
  machine.keyboard().SetBreakHandler([&] { ++breaks; });
  machine.keyboard().SetKeyDownHandler([&] { ++downs; });
  backend.BreakAt(Seconds(1));
  backend.ModifierAt(Seconds(2));
  backend.SetTimeLimit(Seconds(3));
  machine.Run([&] {
    for (;;) machine.Wait();
  });
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(downs, 2) << "the break's keys and the lone shift";
  EXPECT_EQ(machine.keyboard().Take(), EmptyKeystroke);
  EXPECT_TRUE(machine.keyboard().Empty());
}

}  // namespace
}  // namespace pc
