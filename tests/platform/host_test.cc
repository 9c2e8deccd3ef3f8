// The machine's run: however the program ends, its files are closed and the
// terminal handed back.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>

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

}  // namespace
}  // namespace pc
