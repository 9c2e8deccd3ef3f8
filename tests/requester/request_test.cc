#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "requester/mail_address.h"
#include "requester/texts.h"
#include "tests/requester/zolty_run.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

namespace requester {
namespace {

// Enter during the pause before "STEAMY" starts the request at 1.5 s.
constexpr double RequestStart = 1.5;

// Ten answers typed one a second from 5 s on, each with its Enter.
void TypeAnswers(ZoltyRun& run, const std::vector<std::string>& lines) {
  double t = 5;
  for (const std::string& line : lines) {
    run.Type(t, line + "\r");
    t += 1;
  }
}

const std::vector<std::string> EmptyAnswers(10, "");

const std::string LabelsOnly =
    "alias : \r\n"
    "email : \r\n"
    "should say         : \r\n"
    "type of ascii      : \r\n"
    "zolty's elite cuz  : \r\n"
    "do me an ascii cuz : \r\n"
    "who zolty is       : \r\n"
    "penis size         : \r\n"
    "zolty's penis size : \r\n"
    "irc channels       : \r\n";

TEST(AsciiRequest, EveryKindOfAnswerReachesTheFileUnderItsLabel) {
  ZoltyRun run;
  { std::ofstream(run.backend.PathOf("zolty.req")) << std::string(2000, 'o'); }
  const std::string long_answer(70, 'w');
  run.Type(RequestStart, "\r");
  // The third question is asked again after "Redo from start", so eleven lines;
  // the fifth answer's Enter comes a moment after its text.
  TypeAnswers(run, {"   zolty   ", "\"a, b\"", "one, two", "three", ""});
  run.Type(10, long_answer);
  run.Type(10.5, "\r");
  run.Type(11, "yes\rhuge\rbigger\r#ascii\rx\r");
  run.Snap(7.5);   // the third question's screen after the comma
  run.Snap(10.2);  // the fifth question, its long answer wrapped
  run.Go(2000);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(testing_support::ReadWholeFile(run.backend.PathOf("zolty.req")),
            "alias : zolty\r\n"
            "email : a, b\r\n"
            "should say         : three\r\n"
            "type of ascii      : \r\n"
            "zolty's elite cuz  : " +
                long_answer +
                "\r\n"
                "do me an ascii cuz : yes\r\n"
                "who zolty is       : huge\r\n"
                "penis size         : bigger\r\n"
                "zolty's penis size : #ascii\r\n"
                "irc channels       : x\r\n");

  const pc::Snapshot& redo = run.At(0);
  EXPECT_EQ(redo.Row(13).substr(0, 35), "What should the ascii say? one, two");
  EXPECT_EQ(redo.TrimmedRow(14), "");
  EXPECT_EQ(redo.TrimmedRow(15), "Redo from start");
  EXPECT_EQ(redo.TrimmedRow(16), "What should the ascii say?");

  const pc::Snapshot& wrapped = run.At(1);
  const std::string prompt = "Why is zolty so elite? ";
  EXPECT_EQ(wrapped.Row(13).substr(0, 23), prompt);
  EXPECT_EQ(wrapped.Row(13).substr(23), long_answer.substr(0, 57));
  EXPECT_EQ(wrapped.TrimmedRow(14), long_answer.substr(57));

  EXPECT_EQ(run.End().TrimmedRow(0), CreditLine);
  EXPECT_EQ(run.backend.Bells(), 3);
}

// An answer with a comma that ends in column 80: "Redo from start" stands
// behind the one empty row that every refused answer gets, not two.
TEST(AsciiRequest, ARefusedAnswerEndingInColumn80IsAskedAgainTwoRowsBelow) {
  ZoltyRun run;
  const std::string answer = "zolty, " + std::string(80 - 18 - 7, 'z');
  run.Type(RequestStart, "\r");
  run.Type(4, answer + "\r");
  run.Snap(4.5);
  run.Type(5, "zolty\r");
  TypeAnswers(run, std::vector<std::string>(9, ""));
  run.Go(2000);
  EXPECT_EQ(LinesFrom14(run.At(0)),
            (std::vector<std::string>{"What is jo alias? " + answer, "", "Redo from start",
                                      "What is jo alias?"}));
  EXPECT_EQ(testing_support::ReadWholeFile(run.backend.PathOf("zolty.req")).substr(0, 15),
            "alias : zolty\r\n");
}

TEST(AsciiRequest, EmptyAnswersGiveTenLinesOfLabelsAndTheClosingLines) {
  ZoltyRun run;
  run.Type(RequestStart, "\r");
  TypeAnswers(run, EmptyAnswers);
  run.Snap(20);
  std::string file_during_pause;
  // After the tenth Enter (at 14 s): one second, then 999 seconds, no key.
  const std::int64_t tenth_enter_tick = pc::TicksAt(pc::Seconds(14));
  const std::int64_t long_pause_ns = pc::TickTimeNs(tenth_enter_tick + 18);
  std::int64_t long_pause_waits = -1;
  run.backend.OnWait([&](const pc::Display&, std::int64_t now_ns) {
    if (now_ns == long_pause_ns) long_pause_waits = run.backend.Waits();  // before this wait
    if (now_ns >= long_pause_ns && file_during_pause.empty()) {
      file_during_pause = testing_support::ReadWholeFile(run.backend.PathOf("zolty.req"));
    }
  });
  run.Go(2000);
  EXPECT_EQ(file_during_pause, LabelsOnly) << "complete on disk while the screen says it is done";
  EXPECT_EQ(testing_support::ReadWholeFile(run.backend.PathOf("zolty.req")), LabelsOnly);

  const pc::Snapshot& closing = run.At(0);
  EXPECT_EQ(closing.Row(13).substr(0, 44), "ok now I will compile this shit, hOld on... ");
  EXPECT_EQ(closing.TrimmedRow(14), "alright, i'm done asshole.  email this to " +
                                        std::string(RequestMailAddress) + ", or some shit");
  EXPECT_EQ(closing.TrimmedRow(15),
            "like that, or give it to him on irc. the file name is 'zolty.req' rename");
  EXPECT_EQ(closing.TrimmedRow(16),
            "it to xx-type.req xx=your initials and type=menu/font/pic for faster response");
  EXPECT_EQ(closing.TrimmedRow(17), PauseMark);

  EXPECT_EQ(run.backend.NowNs(), pc::TickTimeNs(tenth_enter_tick + 18 + 18182));
  EXPECT_EQ(run.backend.Waits() - long_pause_waits, 1)
      << "the host sleeps once through the 999-second pause, not at its 18,182 ticks";
  EXPECT_EQ(run.End().TrimmedRow(0), CreditLine);
  for (int row = 1; row < 25; ++row) EXPECT_EQ(run.End().TrimmedRow(row), "") << row;
}

TEST(AsciiRequest, KeysEndTheTwoSecondAndTheLongPauseEarly) {
  ZoltyRun run;
  run.Type(RequestStart, "\r");
  run.Type(2.0, "q");  // ends the two-second pause; the editor takes it as typed text
  TypeAnswers(run, EmptyAnswers);
  run.Type(30, " ");  // ends the 999-second pause
  run.Snap(2.1);
  run.Go(2000);
  EXPECT_EQ(run.At(0).Row(13).substr(0, 19), "What is jo alias? q");
  EXPECT_EQ(run.backend.NowNs(), pc::Seconds(30));
  EXPECT_EQ(run.exit_code, 0);
}

TEST(AsciiRequest, AReadOnlyRequestFileStopsWithTheFaultReport) {
  const std::string failure = testing_support::RunUnprivileged([]() -> std::string {
    ZoltyRun run;
    { std::ofstream(run.backend.PathOf("zolty.req")) << "old request"; }
    chmod(run.backend.PathOf("zolty.req").c_str(), 0444);
    run.Type(RequestStart, "\r");
    TypeAnswers(run, EmptyAnswers);
    run.Type(100, "k");  // the key that the report waits for
    run.Go(2000);
    const std::string log = run.backend.ConsoleLog();
    const std::string report = "\r\nPath/File access error in module ZOLTY    at address ";
    if (run.exit_code != 0) return "exit code " + std::to_string(run.exit_code);
    if (log.find(report) != 3) return "console output: " + log;  // after the three bells
    if (log.find("\r\n\r\nHit any key to return to system\r\n") == std::string::npos) return log;
    if (run.End().Row(13).substr(0, 44) != "ok now I will compile this shit, hOld on... ") {
      return "the compile line is not the last line of the request";
    }
    if (run.End().TrimmedRow(15).find("Path/File access error in module ZOLTY    at address ") !=
        0) {
      return "report not on row 16: " + run.End().TrimmedRow(15);
    }
    if (testing_support::ReadWholeFile(run.backend.PathOf("zolty.req")) != "old request")
      return "the file changed";
    if (run.backend.NowNs() != pc::Seconds(100)) return "the stop did not wait for a key";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST(AsciiRequest, AFullDiskWhenTheAnswersGoOutStopsBeforeTheClosingLines) {
  ZoltyRun run;
  { std::ofstream(run.backend.PathOf("zolty.req")) << "old request"; }
  run.Type(RequestStart, "\r");
  TypeAnswers(run, EmptyAnswers);
  run.Type(100, "k");  // the key that the report waits for
  {
    const testing_support::FileSizeLimit limit(50);  // files stop growing at 50 bytes
    run.Go(2000);
  }
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.End().Row(13).substr(0, 44), "ok now I will compile this shit, hOld on... ");
  EXPECT_EQ(run.End().TrimmedRow(15), "Disk full in module ZOLTY    at address 1F3A:0305");
  EXPECT_EQ(run.End().TrimmedRow(17), "Hit any key to return to system");
  EXPECT_EQ(run.End().TrimmedRow(14), "") << "no closing line";
  EXPECT_EQ(testing_support::ReadWholeFile(run.backend.PathOf("zolty.req")), "old request")
      << "the old file stays as it was";
  EXPECT_EQ(run.backend.NowNs(), pc::Seconds(100)) << "stopped at once, then waited for the key";
}

}  // namespace
}  // namespace requester
