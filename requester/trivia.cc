#include "console/ask_line.h"
#include "console/console.h"
#include "requester/requester.h"
#include "requester/texts.h"
#include "screens/stored_screens.h"

namespace requester {
namespace {

// Every screen of the trivia: cleared, the picture, the print position on row 14.
void NewTriviaScreen() {
  console::ClearScreen();
  screens::DrawCrunched(screens::TriviaArt(), 0);
  console::MoveCursor(14, 1);
}

}  // namespace

void Trivia() {
  using console::AskLine;
  using console::PrintLine;
  NewTriviaScreen();
  console::RingBell();
  console::RingBell();
  console::RingBell();
  PrintLine("jEW sELECTED aSCII tRIVIA");
  console::SleepSeconds(2);

  NewTriviaScreen();
  const std::string elite = AskLine("Are you elite");
  PrintLine(elite == "no" ? "THATS RITE!" : "WRONG! ZOLTY IS THE ONLY ELITE JUAN!");
  AskLine("Are you lame");
  PrintLine("if you said NO, then you are WRONG.");
  AskLine("are you mocking me?");
  PrintLine("dONUT mOCK mAH bEENZ");
  console::SleepSeconds(99);

  NewTriviaScreen();
  PrintLine("heh, this sucks i'm gone, this trivia part bYTEZ.");
  PrintLine(PauseMark);
  console::SleepSeconds(99);

  console::ClearScreen();
  PrintLine(CreditLine);
  console::EndProgram();
}

}  // namespace requester
