#include "appgen/run_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "appgen/console.h"
#include "tests/appgen/tormex_run.h"
#include "tests/support/existing_names.h"
#include "tests/support/unprivileged.h"

namespace appgen {
namespace {

constexpr Location Here{0x1234, 0xABCD};

TEST(RunTime, ErrorNumbersFromTheOperatingSystem) {
  struct Case {
    std::uint16_t dos_error, expected;
  };
  const Case cases[] = {
      {3, 3}, {4, 4}, {5, 5}, {6, 6}, {19, 150}, {20, 151}, {21, 152}, {29, 160}, {31, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(IoErrorFromDos(c.dos_error), c.expected) << c.dos_error;
}

TEST(RunTime, TheErrorLineGivesNumberAndAddressInFixedDigits) {
  EXPECT_EQ(RuntimeErrorLine(5, {0x0009, 0x0010}), "Runtime error 005 at 0009:0010.\r\n");
  EXPECT_EQ(RuntimeErrorLine(162, {0xBEEF, 0x00A0}), "Runtime error 162 at BEEF:00A0.\r\n");
  EXPECT_EQ(RuntimeErrorLine(256 + 101, {0, 0}), "Runtime error 101 at 0000:0000.\r\n");
}

TEST(RunTime, StopProgramWritesTheMessageAtTheCursorAndExitsWithTheLowByte) {
  TormexRun run;
  run.Piece([] {
    WipeScreen();
    GotoCell(11, 3);
    StopProgram(0x1FF, Here);
  });
  EXPECT_EQ(run.exit_code, 0xFF);
  EXPECT_EQ(run.backend.ConsoleLog(), "Runtime error 255 at 1234:ABCD.\r\n");
  EXPECT_EQ(run.End().TrimmedRow(2), "          Runtime error 255 at 1234:ABCD.");
  EXPECT_EQ(run.End().cursor.row, 3);
}

TEST(RunTime, TheBufferGoesToTheFileEvery128BytesAndAtTheClose) {
  TormexRun run;
  std::vector<std::size_t> sizes;
  run.Piece([&] {
    OutFile file;
    OutFileCreate(file, "out.txt");
    const auto written = [&] {
      return testing_support::ContentsBeside(run.backend.Directory(), "out.txt").size();
    };
    sizes.push_back(written());
    OutFileWrite(file, std::string(127, 'a'));
    sizes.push_back(written());
    OutFileWrite(file, "b");
    sizes.push_back(written());
    OutFileEndLine(file);
    sizes.push_back(written());
    sizes.push_back(run.File("out.txt").size());
    OutFileClose(file);
    CheckIo(Here);
  });
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 128, 128, 0}))
      << "the new file is written beside the name, and takes it at the close";
  EXPECT_EQ(run.File("out.txt"), std::string(127, 'a') + "b\r\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(RunTime, StepsOnAFileThatIsNotOpen) {
  struct Case {
    const char* name;
    void (*steps)(OutFile&);
    int expected_exit;
  };
  const Case cases[] = {
      {"write before any create", [](OutFile& f) { OutFileWrite(f, "x"); }, 105},
      {"line end before any create", [](OutFile& f) { OutFileEndLine(f); }, 105},
      {"close before any create", [](OutFile& f) { OutFileClose(f); }, 103},
      {"write after the close",
       [](OutFile& f) {
         OutFileCreate(f, "f");
         OutFileClose(f);
         OutFileWrite(f, "x");
       },
       105},
      {"a second close",
       [](OutFile& f) {
         OutFileCreate(f, "f");
         OutFileClose(f);
         OutFileClose(f);
       },
       103},
      {"an empty write on a closed file still fails", [](OutFile& f) { OutFileWrite(f, ""); }, 105},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.Piece([&] {
      OutFile file;
      c.steps(file);
      CheckIo(Here);
    });
    EXPECT_EQ(run.exit_code, c.expected_exit) << c.name;
  }
}

TEST(RunTime, OnlyTheFirstErrorCountsAndLaterWritesDoNothing) {
  TormexRun run;
  std::uint16_t after_writes = 0;
  run.Piece([&] {
    OutFile file;
    OutFileClose(file);               // 103
    OutFileCreate(file, "late.txt");  // succeeds, but the error stays
    OutFileWrite(file, "never");      // nothing while an error is pending
    OutFileClose(file);
    after_writes = PendingIoError();
    CheckIo(Here);
  });
  EXPECT_EQ(after_writes, 103);
  EXPECT_EQ(run.exit_code, 103);
  EXPECT_EQ(run.File("late.txt"), "");
}

TEST(RunTime, ADirectoryOfThatNameIsAccessDenied) {
  TormexRun run;
  ASSERT_EQ(mkdir(run.Path("tormex.app").c_str(), 0755), 0);
  run.Piece([] {
    OutFile file;
    OutFileCreate(file, "tormex.app");
    CheckIo({0x0009, 0x0010});
  });
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.backend.ConsoleLog(), "Runtime error 005 at 0009:0010.\r\n");
}

TEST(RunTime, AReadOnlyFileIsAccessDenied) {
  const std::string problem = testing_support::RunUnprivileged([] {
    TormexRun run;
    run.MakeFile("tormex.app", "old");
    chmod(run.Path("tormex.app").c_str(), 0444);
    run.Piece([] {
      OutFile file;
      OutFileCreate(file, "tormex.app");
      CheckIo(Here);
    });
    if (run.exit_code != 5) return "exit code " + std::to_string(run.exit_code);
    if (run.backend.ConsoleLog() != "Runtime error 005 at 1234:ABCD.\r\n") {
      return "message " + run.backend.ConsoleLog();
    }
    if (run.File("tormex.app") != "old") return std::string("the read-only file changed");
    return std::string();
  });
  EXPECT_EQ(problem, "");
}

TEST(RunTime, AShortWriteIsDiskFullAndKeepsTheOldFile) {
  TormexRun run;
  run.MakeFile("full.txt", "old");
  run.Piece([&] {
    OutFile file;
    OutFileCreate(file, "full.txt");
    const FileSizeLimit limit(100);
    OutFileWrite(file, std::string(300, 'x'));
    CheckIo(Here);
  });
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.backend.ConsoleLog(), "Runtime error 101 at 1234:ABCD.\r\n");
  EXPECT_EQ(run.File("full.txt"), "old");
  EXPECT_EQ(testing_support::DirectoryEntries(run.backend.Directory()),
            std::vector<std::string>{"full.txt"})
      << "no temporary left";
}

TEST(RunTime, TheExistingNameIsReplacedOrRefusedAtTheCreation) {
  for (const testing_support::ExistingName& existing : testing_support::ExistingNames()) {
    TormexRun run;
    existing.make(run.backend.Directory(), "tormex.app");
    {
      const testing_support::BlockingCallLimit limit(10);
      run.Piece([] {
        OutFile file;
        OutFileCreate(file, "tormex.app");
        CheckIo(Here);
        OutFileWrite(file, "new");
        OutFileEndLine(file);
        OutFileClose(file);
        CheckIo({0x1234, 0xFFFF});
      });
    }
    EXPECT_EQ(run.exit_code, existing.refused ? 5 : 0) << existing.what;
    EXPECT_EQ(run.backend.ConsoleLog(),
              existing.refused ? "Runtime error 005 at 1234:ABCD.\r\n" : "")
        << existing.what;
    EXPECT_EQ(testing_support::ExistingNameProblem(existing, run.backend.Directory(), "tormex.app",
                                                   "new\r\n"),
              "")
        << existing.what;
  }
}

TEST(RunTime, ATerminationSignalClosesTheOpenFileAsTheEndWould) {
  TormexRun run;
  run.backend.TerminateAt(pc::Seconds(1), SIGTERM);
  run.Piece([] {
    OutFile file;
    OutFileCreate(file, "kept.txt");
    OutFileWrite(file, "written out");
    ReadKeyCode();
  });
  EXPECT_EQ(run.exit_code, 128 + SIGTERM);
  EXPECT_EQ(run.File("kept.txt"), "written out");
}

}  // namespace
}  // namespace appgen
