#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/channel_table.h"
#include "console/channels.h"
#include "console/console.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/existing_names.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

namespace console {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A run that prints to files; a stop's key wait gets its key at 5 s.
struct ChannelRun {
  pc::ScriptedBackend backend;
  pc::Machine machine{backend};
  int exit_code = pc::Machine::NotEnded;
  bool reached_end = false;

  void Go(const std::function<void()>& steps) {
    backend.KeyAt(pc::Seconds(5), pc::Key::Space);
    exit_code = machine.Run([&] {
      StartConsole();
      ClearScreen();
      steps();
      reached_end = true;
      EndProgram();
    });
  }
  std::string File(std::string_view name) const {
    return testing_support::ReadWholeFile(backend.PathOf(name));
  }
  std::string Path(std::string_view name) const { return backend.PathOf(name); }
  // The new file while it is written beside the old one.
  std::string Beside(std::string_view name) const {
    return testing_support::ContentsBeside(backend.Directory(), std::string(name));
  }
  std::vector<std::string> Entries() const {
    return testing_support::DirectoryEntries(backend.Directory());
  }
  // The fault report line for a message at a statement's address.
  bool Reported(std::string_view message, std::string_view address) const {
    const std::string line = "\r\n" + std::string(message) + " in module ZOLTY    at address " +
                             std::string(address) + "\r\n";
    return backend.ConsoleLog().find(line) != std::string::npos;
  }
};

void PrintRequestLine(std::string_view label, std::string_view answer) {
  PrintToFile(1, label, false);
  PrintToFile(1, answer, true);
}

TEST(Channel, EachRequestLineIsLabelAnswerAndCrLfAsTyped) {
  ChannelRun run;
  run.Go([] {
    OpenOutputFile("zolty.req", 1);
    PrintRequestLine("alias : ", "abc");
    PrintRequestLine("group : ", "");
    PrintRequestLine("codes : ", "\x01\x1a");
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.File("zolty.req"), "alias : abc\r\ngroup : \r\ncodes : \x01\x1a\r\n")
      << "no end-of-file byte, nothing added";
  EXPECT_TRUE(Exists(run.Path("zolty.req")));
  EXPECT_FALSE(Exists(run.Path("ZOLTY.REQ"))) << "the file keeps the name as spelled";
}

TEST(Channel, ADeviceLikeNameIsAnOrdinaryFile) {
  ChannelRun run;
  run.Go([] {
    OpenOutputFile("SCRN:", 1);
    PrintToFile(1, "to the file", true);
  });
  EXPECT_EQ(run.File("SCRN:"), "to the file\r\n");
}

TEST(Channel, ALongerExistingFileIsReplacedExactly) {
  ChannelRun run;
  const std::string old_contents(3000, 'o');
  std::ofstream(run.Path("zolty.req"), std::ios::binary) << old_contents;
  std::string before_write_out, after_write_out;
  run.Go([&] {
    OpenOutputFile("zolty.req", 1);
    for (int i = 0; i < 10; ++i) PrintRequestLine("label : ", "answer");
    before_write_out = run.File("zolty.req");
    WriteOutChannel(1);
    after_write_out = run.File("zolty.req");
  });
  EXPECT_EQ(before_write_out, old_contents) << "the old contents stay until the write-out";
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "label : answer\r\n";
  EXPECT_EQ(after_write_out, expected) << "the file takes the old one's place at the write-out";
  EXPECT_EQ(run.File("zolty.req"), expected);
  EXPECT_EQ(run.Entries(), std::vector<std::string>{"zolty.req"});
}

TEST(Channel, NothingPrintedLeavesAnEmptyFile) {
  ChannelRun run;
  std::ofstream(run.Path("zolty.req"), std::ios::binary) << "old";
  run.Go([] { OpenOutputFile("zolty.req", 1); });
  EXPECT_EQ(run.File("zolty.req"), "");
}

TEST(Channel, TheBufferGoesOutIn512ByteBlocks) {
  ChannelRun run;
  std::string on_disk_at_512, on_disk_at_513, on_disk_after_write_out;
  const std::string text(600, 't');
  run.Go([&] {
    OpenOutputFile("zolty.req", 1);
    PrintToFile(1, text.substr(0, 512), false);
    on_disk_at_512 = run.Beside("zolty.req");
    PrintToFile(1, text.substr(512), false);
    on_disk_at_513 = run.Beside("zolty.req");
    WriteOutChannel(1);
    on_disk_after_write_out = run.File("zolty.req");
  });
  EXPECT_EQ(on_disk_at_512, "") << "a full buffer waits for one more byte";
  EXPECT_EQ(on_disk_at_513, text.substr(0, 512));
  EXPECT_EQ(on_disk_after_write_out, text);
  EXPECT_EQ(run.File("zolty.req"), text);
}

struct StopCase {
  const char* name;
  std::function<void()> steps;
  const char* message;
  const char* address;
};

TEST(Channel, StatementFaultsStopWithTheirMessage) {
  const StopCase cases[] = {
      {"print to a channel not open", [] { PrintToFile(1, "x", true); }, "Bad file name or number",
       "1F3A:02B7"},
      {"print to channel 0", [] { PrintToFile(0, "x", true); }, "Bad file name or number",
       "1F3A:02B7"},
      {"print to channel 256", [] { PrintToFile(256, "x", true); }, "Bad file name or number",
       "1F3A:02B7"},
      {"open channel 0", [] { OpenOutputFile("a.txt", 0); }, "Bad file name or number",
       "1F3A:0241"},
      {"open an open channel",
       [] {
         OpenOutputFile("a.txt", 1);
         OpenOutputFile("b.txt", 1);
       },
       "File already open", "1F3A:0241"},
      {"open an open file on another channel",
       [] {
         OpenOutputFile("zolty.req", 1);
         OpenOutputFile("ZOLTY.REQ", 2);
       },
       "File already open", "1F3A:0241"},
      {"a directory on the way that does not exist", [] { OpenOutputFile("nowhere/zolty.req", 1); },
       "Path not found", "1F3A:0241"},
      {"a directory of that name",
       [] {
         mkdirat(pc::Current().backend().DirectoryFd(), "zolty.req", 0755);
         OpenOutputFile("zolty.req", 1);
       },
       "Path/File access error", "1F3A:0241"},
  };
  for (const StopCase& c : cases) {
    ChannelRun run;
    run.Go(c.steps);
    EXPECT_TRUE(run.Reported(c.message, c.address)) << c.name << ": " << run.backend.ConsoleLog();
    EXPECT_FALSE(run.reached_end) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_GE(run.backend.FinalScreen().time_ns, pc::Seconds(5))
        << c.name << ": waited for the key";
  }
}

TEST(Channel, AReadOnlyExistingFileIsRefused) {
  const std::string problem = testing_support::RunUnprivileged([] {
    ChannelRun run;
    std::ofstream(run.Path("zolty.req"), std::ios::binary) << "old";
    chmod(run.Path("zolty.req").c_str(), 0444);
    run.Go([] { OpenOutputFile("zolty.req", 1); });
    if (!run.Reported("Path/File access error", "1F3A:0241"))
      return "no report: " + run.backend.ConsoleLog();
    if (run.exit_code != 0) return std::string("exit code ") + std::to_string(run.exit_code);
    if (run.File("zolty.req") != "old") return std::string("the read-only file changed");
    return std::string();
  });
  EXPECT_EQ(problem, "");
}

TEST(Channel, AFullDiskAtTheWriteOutStopsWithDiskFullAndKeepsTheOldFile) {
  ChannelRun run;
  std::ofstream(run.Path("zolty.req"), std::ios::binary) << "old request";
  const std::size_t descriptors_before = testing_support::OpenDescriptors();
  std::size_t open_during_key_wait = 99;
  run.backend.OnWait([&](const pc::Display&, std::int64_t) {
    open_during_key_wait = testing_support::OpenDescriptors() - descriptors_before;
  });
  {
    testing_support::FileSizeLimit limit(100);
    run.Go([] {
      OpenOutputFile("zolty.req", 1);
      PrintToFile(1, std::string(600, 'd'), true);
    });
  }
  EXPECT_TRUE(run.Reported("Disk full", "1F3A:0305")) << run.backend.ConsoleLog();
  EXPECT_FALSE(run.reached_end);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.File("zolty.req"), "old request") << "the old file stays as it was";
  EXPECT_EQ(run.Entries(), std::vector<std::string>{"zolty.req"}) << "no temporary left";
  EXPECT_EQ(open_during_key_wait, 0u) << "the file is closed before the report's key wait";
}

TEST(Channel, AFullDiskAtTheEndStillClosesTheOtherChannels) {
  ChannelRun run;
  {
    testing_support::FileSizeLimit limit(100);
    run.Go([] {
      OpenOutputFile("big.txt", 1);
      OpenOutputFile("small.txt", 2);
      PrintToFile(1, std::string(200, 'b'), true);
      PrintToFile(2, "small", true);
    });
  }
  EXPECT_TRUE(run.reached_end);
  EXPECT_TRUE(run.Reported("Disk full", "1F3A:0305")) << run.backend.ConsoleLog();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Entries(), std::vector<std::string>{"small.txt"}) << "the incomplete file is gone";
  EXPECT_EQ(run.File("small.txt"), "small\r\n");
}

TEST(Channel, ATerminationWritesTheFileOut) {
  ChannelRun run;
  run.backend.TerminateAt(pc::Seconds(1), 15);
  run.Go([] {
    OpenOutputFile("zolty.req", 1);
    PrintToFile(1, "kept", true);
    SleepSeconds(99);
  });
  EXPECT_EQ(run.File("zolty.req"), "kept\r\n");
}

TEST(Channel, TheExistingNameIsReplacedOrRefusedAtTheOpen) {
  for (const testing_support::ExistingName& existing : testing_support::ExistingNames()) {
    ChannelRun run;
    existing.make(run.backend.Directory(), "zolty.req");
    {
      const testing_support::BlockingCallLimit limit(10);
      run.Go([] {
        OpenOutputFile("zolty.req", 1);
        PrintToFile(1, "new", true);
      });
    }
    EXPECT_EQ(run.exit_code, 0) << existing.what;
    EXPECT_EQ(run.reached_end, !existing.refused) << existing.what;
    if (existing.refused) {
      EXPECT_TRUE(run.Reported("Path/File access error", "1F3A:0241"))
          << existing.what << ": " << run.backend.ConsoleLog();
    }
    EXPECT_EQ(testing_support::ExistingNameProblem(existing, run.backend.Directory(), "zolty.req",
                                                   "new\r\n"),
              "")
        << existing.what;
  }
}

struct DosErrorCase {
  std::uint16_t dos_error;
  ErrorMessage message;
};

TEST(Channel, DosErrorNumbersMapToTheirMessages) {
  namespace e = pc::dos_error;
  const DosErrorCase cases[] = {
      {e::PathNotFound, ErrorMessage::PathNotFound},
      {e::TooManyOpenFiles, ErrorMessage::TooManyFiles},
      {e::AccessDenied, ErrorMessage::PathFileAccessError},
      {e::SharingViolation, ErrorMessage::PermissionDenied},
      {e::LockViolation, ErrorMessage::PermissionDenied},
      {e::WriteProtected, ErrorMessage::PermissionDenied},
      {e::DriveNotReady, ErrorMessage::DiskNotReady},
      {e::UnknownMedia, ErrorMessage::DiskMediaError},
      {e::WriteFault, ErrorMessage::DeviceFault},
      {e::UnknownUnit, ErrorMessage::DeviceIoError},
      {e::ReadFault, ErrorMessage::DeviceIoError},
      {e::GeneralFailure, ErrorMessage::DeviceIoError},
      {e::InvalidHandle, ErrorMessage::PathFileAccessError},
      {1, ErrorMessage::PathFileAccessError},
  };
  for (const DosErrorCase& c : cases) {
    EXPECT_EQ(MessageForDosError(c.dos_error), c.message) << "DOS error " << c.dos_error;
  }
}

}  // namespace
}  // namespace console
