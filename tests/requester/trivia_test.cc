#include <gtest/gtest.h>

#include <filesystem>

#include "requester/texts.h"
#include "tests/requester/zolty_run.h"

namespace requester {
namespace {

// "*" at the first poll moves to option 2; Enter in its first pause starts the trivia.
void StartTrivia(ZoltyRun& run) {
  run.Type(0, "*");
  run.Type(0.5, "\r");
}

TEST(Trivia, TheFirstAnswerIsComparedExactly) {
  struct Case {
    std::string answer;
    std::string reply;
  };
  const Case cases[] = {{"no", "THATS RITE!"},
                        {"   no  ", "THATS RITE!"},
                        {"No", "WRONG! ZOLTY IS THE ONLY ELITE JUAN!"},
                        {"yes", "WRONG! ZOLTY IS THE ONLY ELITE JUAN!"},
                        {"", "WRONG! ZOLTY IS THE ONLY ELITE JUAN!"}};
  for (const Case& c : cases) {
    ZoltyRun run;
    StartTrivia(run);
    run.Type(4, c.answer + "\r");
    run.Type(5, "sure\r");
    run.Type(6, "maybe\r");
    run.Snap(7);
    run.Go(400);
    const pc::Snapshot& dialogue = run.At(0);
    const std::string shown_answer = c.answer == "   no  " ? "   no" : c.answer;
    EXPECT_EQ(dialogue.Row(13).substr(0, 15 + shown_answer.size()),
              "Are you elite? " + shown_answer)
        << c.answer;
    EXPECT_EQ(dialogue.TrimmedRow(14), c.reply) << c.answer;
    EXPECT_EQ(dialogue.TrimmedRow(15), "Are you lame? sure");
    EXPECT_EQ(dialogue.TrimmedRow(16), "if you said NO, then you are WRONG.");
    EXPECT_EQ(dialogue.TrimmedRow(17), "are you mocking me?? maybe");
    EXPECT_EQ(dialogue.TrimmedRow(18), "dONUT mOCK mAH bEENZ");
    EXPECT_EQ(run.exit_code, 0) << c.answer;
  }
}

// Answers that end in column 80 leave no empty row behind them: a 65-letter
// first answer keeps the dialogue on rows 14 to 19, and three answers that
// fill three rows each bring the third question's line end to row 24, where
// the window scrolls the picture and the dialogue up.
TEST(Trivia, AnswersEndingInColumn80LeaveNoEmptyRow) {
  {
    ZoltyRun run;
    StartTrivia(run);
    const std::string answer(65, 'y');
    run.Type(4, answer + "\r");
    run.Type(5, "sure\r");
    run.Type(6, "maybe\r");
    run.Snap(7);
    run.Go(400);
    EXPECT_EQ(LinesFrom14(run.At(0)),
              (std::vector<std::string>{"Are you elite? " + answer,
                                        "WRONG! ZOLTY IS THE ONLY ELITE JUAN!",
                                        "Are you lame? sure", "if you said NO, then you are WRONG.",
                                        "are you mocking me?? maybe", "dONUT mOCK mAH bEENZ"}));
  }
  {
    ZoltyRun run;
    StartTrivia(run);
    const std::string first(240 - 15, 'a');
    const std::string second(240 - 14, 'b');
    const std::string third(240 - 21, 'c');
    run.Type(4, first + "\r");
    run.Type(5, second + "\r");
    run.Type(6, third + "\r");
    run.Snap(7);
    run.Go(400);
    const std::string line1 = "Are you elite? " + first;
    const std::string line2 = "Are you lame? " + second;
    const std::string line3 = "are you mocking me?? " + third;
    std::vector<std::string> expected;
    for (const std::string* line : {&line1, &line2, &line3}) {
      for (int part = 0; part < 3; ++part) expected.push_back(line->substr(80 * part, 80));
      if (line == &line1) expected.push_back("WRONG! ZOLTY IS THE ONLY ELITE JUAN!");
      if (line == &line2) expected.push_back("if you said NO, then you are WRONG.");
    }
    expected.push_back("dONUT mOCK mAH bEENZ");
    expected.push_back("");  // row 24, scrolled in by the reply's line end
    std::vector<std::string> shown;
    for (int row = 12; row <= 24; ++row) shown.push_back(run.At(0).TrimmedRow(row - 1));
    EXPECT_EQ(shown, expected) << "rows 12 to 24, two rows scrolled away";
  }
}

TEST(Trivia, PausesTitleGoodbyeAndCreditWithNoFile) {
  ZoltyRun run;
  StartTrivia(run);
  run.Snap(1);  // the title screen
  run.Type(4, "no\r");
  run.Type(5, "\r");
  run.Type(6, "\r");
  run.Snap(100);  // 99-second pause after 6 s: the goodbye screen from ~105 s
  run.Snap(110);
  run.Go(400);
  EXPECT_EQ(run.At(0).Row(13).substr(0, 25), "jEW sELECTED aSCII tRIVIA");
  EXPECT_EQ(run.backend.Bells(), 3);
  EXPECT_EQ(run.At(1).TrimmedRow(18), "dONUT mOCK mAH bEENZ");
  EXPECT_EQ(run.At(2).Row(13).substr(0, 49), "heh, this sucks i'm gone, this trivia part bYTEZ.");
  EXPECT_EQ(run.At(2).TrimmedRow(14), PauseMark);
  // Two 99-second pauses of 1,802 ticks each, from the third Enter at 6 s.
  EXPECT_EQ(run.backend.NowNs(), pc::TickTimeNs(pc::TicksAt(pc::Seconds(6)) + 1802 + 1802));
  EXPECT_EQ(run.End().TrimmedRow(0), CreditLine);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.backend.Directory())) << "the trivia writes no file";
}

TEST(Trivia, KeysEndThePausesEarly) {
  ZoltyRun run;
  StartTrivia(run);
  run.Type(1.0, "n");  // ends the two-second pause, and is the first answer's first letter
  run.Type(4, "o\r\r\r");
  run.Type(10, "x");  // ends the first 99-second pause
  run.Type(20, "y");  // ends the second
  run.Snap(1.1);
  run.Snap(11);
  run.Go(400);
  EXPECT_EQ(run.At(0).Row(13).substr(0, 16), "Are you elite? n");
  EXPECT_EQ(run.At(1).Row(13).substr(0, 49), "heh, this sucks i'm gone, this trivia part bYTEZ.");
  EXPECT_EQ(run.backend.NowNs(), pc::Seconds(20));
  EXPECT_EQ(run.End().TrimmedRow(0), CreditLine);
}

}  // namespace
}  // namespace requester
