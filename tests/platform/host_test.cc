// The machine's run: however the program ends, its files are closed and the
// terminal handed back.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "tests/support/files.h"

namespace pc {
namespace {

// Writes "half" to the file, shows a mark on the screen, then fails.
void FailHalfwayThroughTheFile(Machine& machine) {
  FileHandle handle = 0;
  ASSERT_EQ(machine.dos().Create("half.txt", handle), dos_error::None);
  const std::array<std::uint8_t, 4> bytes{'h', 'a', 'l', 'f'};
  std::size_t written = 0;
  machine.dos().Write(handle, bytes, written);
  machine.dos().WriteText("failing");
  throw std::runtime_error("the disk controller is on fire");
}

TEST(MachineRun, AFailureClosesTheFilesAndHandsTheTerminalBackThenGoesOn) {
  ScriptedBackend backend;
  Machine machine(backend);
  const std::size_t descriptors_before = testing_support::OpenDescriptors();
  EXPECT_THROW(
      {
        try {
          machine.Run([&] { FailHalfwayThroughTheFile(machine); });
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "the disk controller is on fire");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(backend.Finished()) << "the terminal was not handed back";
  EXPECT_EQ(backend.ExitCode(), Machine::NotEnded);
  EXPECT_EQ(backend.FinalScreen().TrimmedRow(0), "failing");
  EXPECT_EQ(testing_support::OpenDescriptors(), descriptors_before) << "the file was left open";
  EXPECT_FALSE(std::filesystem::exists(backend.PathOf("half.txt")))
      << "the incomplete file is dropped, as any failed file is";
}

// What a program sees of the machine it starts on, and what its run leaves
// with the back end.
struct Seen {
  std::int64_t start_ns = 0;
  std::int64_t start_ticks = 0;
  std::uint8_t mode = 0;
  HardwareCursor cursor;
  std::vector<std::uint8_t> colour, mono;
  std::vector<std::uint8_t> statuses;  // the beam's first reads
  FileHandle handle = 0;               // the first file's handle
  std::vector<Keystroke> keys;         // what the buffer holds once the key came
  std::int64_t end_ns = 0;
  std::int64_t end_ticks = 0;
  int exit_code = 0;
  std::size_t sounds = 0;
  std::int64_t waits = 0;
  std::int64_t polls = 0;
};

// Looks at everything a new machine sets, then waits 200 ms for a key.
Seen Look(Machine& machine, ScriptedBackend& backend) {
  Seen seen;
  backend.KeyAt(Ms(100), Key::X);
  seen.exit_code = machine.Run([&] {
    seen.start_ns = machine.NowNs();
    seen.start_ticks = machine.Ticks();
    Display& display = machine.display();
    seen.mode = display.Mode();
    seen.cursor = display.Cursor();
    seen.colour.assign(display.Colour().Data(), display.Colour().Data() + display.Colour().Size());
    seen.mono.assign(display.Mono().Data(), display.Mono().Data() + display.Mono().Size());
    for (int read = 0; read < 16; ++read) seen.statuses.push_back(display.ReadStatus());
    machine.speaker().ToneOff();  // sounds only if a tone is still on
    EXPECT_EQ(machine.dos().Create("seen.txt", seen.handle), dos_error::None);
    while (machine.NowNs() < Ms(200)) machine.Wait(Ms(200));
    while (const auto key = machine.keyboard().Take()) seen.keys.push_back(*key);
    seen.end_ns = machine.NowNs();
    seen.end_ticks = machine.Ticks();
    machine.dos().Exit(3);
  });
  seen.sounds = backend.Sounds().size();
  seen.waits = backend.Waits();
  seen.polls = backend.Polls();
  return seen;
}

TEST(MachineReset, AfterARunThatChangedEverythingTheMachineIsAsNew) {
  ScriptedBackend backend;
  Machine machine(backend);
  bool handler_heard = false;
  backend.TypeAtNextWait("left");
  backend.KeyAt(Seconds(5), Key::Enter);
  machine.Run([&] {
    Display& display = machine.display();
    display.SetMode(ModeMonochrome);
    display.Colour().Store(100, 'A');
    display.Mono().Store(3000, 'B');
    display.Cursor() = {7, 30, false, CursorShape::HalfBlock};
    display.ReadStatus();
    machine.speaker().ToneOn(440);
    const auto heard = [&] { handler_heard = true; };
    machine.SetTickHandler(heard);
    machine.SetShutdownHandler(heard);
    machine.keyboard().SetKeyDownHandler(heard);
    machine.keyboard().SetBreakHandler(heard);
    FileHandle handle = 0;
    machine.dos().Create("left.txt", handle);
    while (machine.NowNs() < Seconds(1)) machine.Wait(Seconds(1));
    machine.dos().Exit(1);
  });
  ASSERT_FALSE(machine.keyboard().Empty()) << "the run leaves typed keys behind";
  ASSERT_GT(machine.Ticks(), 0);
  handler_heard = false;

  backend.Rewind();
  machine.Reset();
  const Seen reset = Look(machine, backend);
  ScriptedBackend new_backend;
  Machine new_machine(new_backend);
  const Seen fresh = Look(new_machine, new_backend);

  EXPECT_FALSE(handler_heard) << "a handler of the first run is still installed";
  EXPECT_EQ(reset.start_ns, fresh.start_ns);
  EXPECT_EQ(reset.start_ticks, fresh.start_ticks);
  EXPECT_EQ(reset.mode, fresh.mode);
  EXPECT_EQ(reset.cursor, fresh.cursor);
  EXPECT_TRUE(reset.colour == fresh.colour) << "colour video memory differs";
  EXPECT_TRUE(reset.mono == fresh.mono) << "monochrome video memory differs";
  EXPECT_EQ(reset.statuses, fresh.statuses);
  EXPECT_EQ(reset.handle, fresh.handle);
  EXPECT_EQ(reset.keys, fresh.keys);
  EXPECT_EQ(reset.end_ns, fresh.end_ns);
  EXPECT_EQ(reset.end_ticks, fresh.end_ticks);
  EXPECT_EQ(reset.exit_code, fresh.exit_code);
  EXPECT_EQ(reset.sounds, fresh.sounds);
  EXPECT_EQ(reset.waits, fresh.waits);
  EXPECT_EQ(reset.polls, fresh.polls);
}

}  // namespace
}  // namespace pc
