#include <gtest/gtest.h>
#include <sys/stat.h>

#include "appgen/texts.h"
#include "tests/appgen/tormex_run.h"
#include "tests/support/existing_names.h"
#include "tests/support/unprivileged.h"

namespace appgen {
namespace {

using pc::Key;

const std::string Header = "tOrmEx appgen - tOrmeX kiSSing aSs iN dA 96!\r\n";

std::string FileOf(const std::string (&answers)[8]) {
  const char* labels[] = {"Handle: ",
                          "Real Name: ",
                          "Phone Number: ",
                          "People You Know #1: ",
                          "People You Know #2: ",
                          "Years you've been taken advantage of: ",
                          "Inches your ass can be spread: ",
                          "Best time to reach you: "};
  std::string file = Header;
  for (int i = 0; i < 8; ++i) file += labels[i] + answers[i] + "\r\n";
  return file;
}

// A run through the logo and the options: a key on the logo, then Enter.
void ToTheForm(TormexRun& run) {
  run.backend.TypeAt(pc::Seconds(1), "x");
  run.backend.TypeAt(pc::Seconds(2), "\r");
}

// Fills the form from the third second on, one answer a second and its
// Enter half a second later, then a key on the closing screen.
void FillIn(TormexRun& run, const std::string (&answers)[8]) {
  for (int i = 0; i < 8; ++i) {
    run.backend.TypeAt(pc::Seconds(3 + i), answers[i]);
    run.backend.TypeAt(pc::Seconds(3.5 + i), "\r");
  }
  run.backend.TypeAt(pc::Seconds(20), " ");
}

const std::string Empty[8] = {};
const std::string Full[8] = {"Dustycrumb", "John Smith", "5551234567", "KoVAX crew",
                             "Tormex boy", "123",        "4567",       "8pm-9pmX"};
const std::string FullStored[8] = {"Dustycrumb", "John Smith", "5551234567", "KoVAX crew",
                                   "Tormex boy", "12",         "456",        "8pm-9p"};

TEST(Tormex, EnterFirstOpensTheFormWithoutABeep) {
  TormexRun run;
  ToTheForm(run);
  run.backend.SnapshotAt(pc::Ms(1500));
  run.backend.SnapshotAt(pc::Ms(2500));
  run.Go(10);
  EXPECT_EQ(run.exit_code, pc::Machine::NotEnded) << "the form waits for its first field";
  EXPECT_EQ(run.Beeps(), 0);
  const pc::Snapshot& options = run.backend.Snapshots().at(0);
  EXPECT_EQ(options.Row(13).substr(44, 3), " 5 ");
  for (int column = 44; column < 47; ++column) EXPECT_EQ(options.Attr(13, column), 0x7F);
  EXPECT_EQ(options.Attr(13, 47), 0x07) << "the option's text keeps its colour";
  EXPECT_EQ(options.cursor.row, 13);
  EXPECT_EQ(options.cursor.column, 47);
  const pc::Snapshot& form = run.backend.Snapshots().at(1);
  EXPECT_EQ(form.TrimmedRow(3).substr(0, 25), "     Handle: [..........]");
  EXPECT_EQ(form.cursor.row, 3);
  EXPECT_EQ(form.cursor.column, 14);
  for (int row : {23, 24}) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(form.Attr(row, column), 0x7F) << "rows 24 and 25 of the form stay light grey";
    }
  }
}

TEST(Tormex, EscEndsOnlyRightAfterABeep) {
  struct Case {
    const char* name;
    std::vector<Key> keys;  // after the logo's key
    int beeps;
  };
  const Case cases[] = {
      {"Esc first beeps, the second Esc ends", {Key::Esc, Key::Esc}, 1},
      {"another key, then Esc", {Key::A, Key::Esc}, 1},
      {"a cursor key is two codes and two beeps", {Key::Up, Key::Esc}, 2},
      {"a key that is neither Enter nor such an Esc costs a beep",
       {Key::A, Key::B, Key::C, Key::Esc},
       3},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.backend.KeyAt(pc::Seconds(1), Key::X);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      run.backend.KeyAt(pc::Seconds(2.0 + static_cast<double>(i)), c.keys[i]);
    }
    run.Go(60);
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.Beeps(), c.beeps) << c.name;
    const pc::Snapshot& screen = run.End();
    EXPECT_EQ(screen.TrimmedRow(0), "tOrmEx appgen - tOrmeX kiSSing aSs iN dA 96!") << c.name;
    for (int row = 0; row < 25; ++row) {
      if (row > 0) {
        ASSERT_EQ(screen.TrimmedRow(row), "") << c.name;
      }
      for (int column = 0; column < 80; ++column)
        ASSERT_EQ(screen.Attr(row, column), 0x7F) << c.name;
    }
    EXPECT_EQ(screen.cursor.row, 1) << c.name;
    EXPECT_EQ(screen.cursor.column, 0) << c.name;
    EXPECT_FALSE(run.Exists("tormex.app")) << c.name;
  }
}

TEST(Tormex, EnterAfterAnyBeepingKeysOpensTheForm) {
  struct Case {
    const char* name;
    Key logo_key;
    std::vector<Key> keys;  // on the options screen
    int beeps;
  };
  const Case cases[] = {
      {"another key, then Enter", Key::X, {Key::A, Key::Enter}, 1},
      {"Esc first only beeps, and Enter after it opens the form",
       Key::X,
       {Key::Esc, Key::Enter},
       1},
      {"a cursor key beeps twice before Enter", Key::X, {Key::Up, Key::Enter}, 2},
      {"two other keys, then Enter", Key::X, {Key::A, Key::B, Key::Enter}, 2},
      {"Enter on the logo is only the logo's key", Key::Enter, {Key::A, Key::Enter}, 1},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.backend.KeyAt(pc::Seconds(1), c.logo_key);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      run.backend.KeyAt(pc::Seconds(2.0 + static_cast<double>(i)), c.keys[i]);
    }
    const double enter_seconds = 1.0 + static_cast<double>(c.keys.size());
    run.backend.SnapshotAt(pc::Seconds(enter_seconds - 0.5));
    run.Go(enter_seconds + 0.5);
    EXPECT_EQ(run.exit_code, pc::Machine::NotEnded) << c.name;
    EXPECT_EQ(run.Beeps(), c.beeps) << c.name;
    EXPECT_EQ(run.backend.Snapshots().at(0).Row(3).substr(47, 13), "OPTIONS LIST!")
        << c.name << ": the options wait until the last key";
    const pc::Snapshot& form = run.End();
    EXPECT_EQ(form.TrimmedRow(3).substr(0, 25), "     Handle: [..........]") << c.name;
    EXPECT_EQ(form.cursor.row, 3) << c.name;
    EXPECT_EQ(form.cursor.column, 14) << c.name;
  }
}

TEST(Tormex, ACursorKeyOnTheLogoBeepsAtOnceOnTheOptions) {
  TormexRun run;
  run.backend.KeyAt(pc::Seconds(1), Key::Up);
  run.backend.KeyAt(pc::Seconds(5), Key::Esc);
  run.Go(60);
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.Beeps(), 1);
  EXPECT_EQ(run.backend.Sounds().front().time_ns, pc::Seconds(1)) << "no wait before the beep";
}

TEST(Tormex, EveryFieldEmptyGives228Bytes) {
  TormexRun run;
  ToTheForm(run);
  FillIn(run, Empty);
  run.Go();
  EXPECT_EQ(run.exit_code, 0);
  const std::string file = run.File("tormex.app");
  EXPECT_EQ(file.size(), 228u);
  EXPECT_EQ(file, FileOf(Empty));
}

TEST(Tormex, EveryFieldFullGives289Bytes) {
  TormexRun run;
  ToTheForm(run);
  FillIn(run, Full);
  run.backend.SnapshotAt(pc::Seconds(10.2));
  run.Go();
  EXPECT_EQ(run.exit_code, 0);
  const std::string file = run.File("tormex.app");
  EXPECT_EQ(file.size(), 289u);
  EXPECT_EQ(file, FileOf(FullStored));
  EXPECT_NE(file.find("Years you've been taken advantage of: 12\r\n"), std::string::npos);
  const pc::Snapshot& form = run.backend.Snapshots().at(0);
  EXPECT_EQ(form.Row(3).substr(13, 12), "[Dustycrumb]");
  EXPECT_EQ(form.Row(13).substr(30, 4), "[12]");
  EXPECT_EQ(form.Row(18).substr(29, 8), "[8pm-9p]");
}

TEST(Tormex, AnExistingLongerFileIsReplaced) {
  TormexRun run;
  run.MakeFile("tormex.app", std::string(1000, 'z'));
  ToTheForm(run);
  FillIn(run, Empty);
  run.Go();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.File("tormex.app"), FileOf(Empty));
}

TEST(Tormex, TheClosingScreenIsBlackBelowRow6) {
  TormexRun run;
  ToTheForm(run);
  FillIn(run, Full);
  run.Go();
  const pc::Snapshot& screen = run.End();
  EXPECT_EQ(screen.TrimmedRow(3).substr(14),
            "tHANK yOU fOR aPPLYING tO tORMEX.  zIP tHIS aPP wITH");
  for (int row = 6; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(screen.Char(row, column), ' ') << row;
      ASSERT_EQ(screen.Attr(row, column), 0x08) << row;
    }
  }
  EXPECT_EQ(screen.cursor.row, 0);
  EXPECT_EQ(screen.cursor.column, 0);
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Tormex, AReadOnlyFileStopsWithRuntimeError005AndNoClosingScreen) {
  const std::string problem = testing_support::RunUnprivileged([] {
    TormexRun run;
    run.MakeFile("tormex.app", "old");
    chmod(run.Path("tormex.app").c_str(), 0444);
    ToTheForm(run);
    FillIn(run, Empty);
    run.Go();
    if (run.exit_code != 5) return "exit code " + std::to_string(run.exit_code);
    if (run.backend.ConsoleLog() != "Runtime error 005 at 0009:0010.\r\n") {
      return "message " + run.backend.ConsoleLog();
    }
    // The message stands at the cursor over the form: after the last field.
    if (run.End().Row(18).substr(30, 31) != "Runtime error 005 at 0009:0010.") {
      return "screen row 19: " + run.End().TrimmedRow(18);
    }
    if (run.End().TrimmedRow(3).find("Handle:") == std::string::npos) {
      return std::string("the closing screen was shown");
    }
    if (run.File("tormex.app") != "old") return std::string("the file changed");
    return std::string();
  });
  EXPECT_EQ(problem, "");
}

TEST(Tormex, AFullDiskStopsWithRuntimeError101AtTheSameStepEveryRun) {
  std::string messages[2];
  for (std::string& message : messages) {
    TormexRun run;
    ToTheForm(run);
    FillIn(run, Empty);
    {
      const FileSizeLimit limit(100);
      run.Go();
    }
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_FALSE(run.Exists("tormex.app")) << "the incomplete file is dropped";
    message = run.backend.ConsoleLog();
  }
  // The buffer fills up first in the line of the second person known.
  EXPECT_EQ(messages[0], "Runtime error 101 at 0009:0070.\r\n");
  EXPECT_EQ(messages[1], messages[0]);
}

// The buffer goes out at 128 and 256 bytes and at the close; the disk that
// fills up during one of those stops the program at the step it belongs to.
TEST(Tormex, AFullDiskStopsAtTheCheckOfTheStepThatWroteTheBufferOut) {
  struct Case {
    const char* name;
    const std::string (&answers)[8];
    const std::string (&stored)[8];
    rlim_t disk_bytes;
    const char* message;
  };
  const Case cases[] = {
      {"full answers, 128 bytes out in the first person known", Full, FullStored, 100,
       "Runtime error 101 at 0009:0060.\r\n"},
      {"full answers, 256 bytes out in the inches", Full, FullStored, 200,
       "Runtime error 101 at 0009:0090.\r\n"},
      {"empty answers, the rest out at the close", Empty, Empty, 200,
       "Runtime error 101 at 0009:00B0.\r\n"},
  };
  for (const Case& c : cases) {
    TormexRun run;
    run.MakeFile("tormex.app", "the old application");
    ToTheForm(run);
    FillIn(run, c.answers);
    {
      const FileSizeLimit limit(c.disk_bytes);
      run.Go();
    }
    EXPECT_EQ(run.exit_code, 101) << c.name;
    EXPECT_EQ(run.backend.ConsoleLog(), c.message) << c.name;
    EXPECT_EQ(run.File("tormex.app"), "the old application")
        << c.name << ": the old file stays as it was";
    EXPECT_EQ(testing_support::DirectoryEntries(run.backend.Directory()),
              std::vector<std::string>{"tormex.app"})
        << c.name << ": no temporary left";
    EXPECT_NE(run.End().TrimmedRow(3).find("Handle:"), std::string::npos)
        << c.name << ": no closing screen";
  }
}

TEST(Tormex, CtrlBreakInAFieldShowsCaretCAndExits255) {
  TormexRun run;
  ToTheForm(run);
  run.backend.TypeAt(pc::Seconds(3), "ab");
  run.backend.BreakAt(pc::Seconds(4));
  run.Go(60);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.End().Row(3).substr(13, 12), "[ab^C......]");
  EXPECT_EQ(run.End().cursor.row, 4);
  EXPECT_EQ(run.End().cursor.column, 0);
  EXPECT_EQ(run.backend.ConsoleLog(), "");
  EXPECT_FALSE(run.Exists("tormex.app"));
}

// The console takes its attribute from the cell under the cursor as the PC
// left the screen: light grey on black, so the "^C" shows on the logo.
TEST(Tormex, CtrlBreakOnTheLogoShowsCaretCInLightGrey) {
  TormexRun run;
  run.backend.BreakAt(pc::Seconds(1));
  run.Go(60);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.End().Row(0).substr(0, 2), "^C");
  EXPECT_EQ(run.End().Attr(0, 0), 0x07);
  EXPECT_EQ(run.End().Attr(0, 1), 0x07);
}

TEST(Tormex, EveryRunStartsAfresh) {
  for (int i = 0; i < 2; ++i) {
    TormexRun run;
    ToTheForm(run);
    FillIn(run, i == 0 ? Full : Empty);
    run.Go();
    EXPECT_EQ(run.File("tormex.app"), FileOf(i == 0 ? FullStored : Empty)) << "run " << i;
  }
}

}  // namespace
}  // namespace appgen
