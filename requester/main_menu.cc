#include <string_view>

#include "console/console.h"
#include "requester/requester.h"
#include "requester/texts.h"
#include "screens/stored_screens.h"

namespace requester {
namespace {

using console::MoveCursor;
using console::PrintLine;
using console::SleepSeconds;

constexpr std::string_view Star = "*";
constexpr std::string_view Enter = "\r";  // the key text of code 13

constexpr std::string_view NextOptionLine = "Press * to go onto next option";
constexpr std::string_view HitEnterLine = "Hit Enter For...";

// One poll: takes the pending key and says whether it was this one.
bool Poll(std::string_view key) {
  return console::PollKey() == key;
}

// Every screen of the menu: cleared, with the logo on rows 1-14.
void NewMenuScreen() {
  console::ClearScreen();
  screens::DrawCrunched(screens::MenuArt(), 0);
}

// Option 1; returns when "*" moves on to option 2.
void RequestOption() {
  MoveCursor(14, 1);
  PrintLine(NextOptionLine);
  if (Poll(Star)) return;
  MoveCursor(15, 1);
  PrintLine(HitEnterLine);
  if (Poll(Enter)) AsciiRequest();
  SleepSeconds(1);
  PrintLine("HOT");
  if (Poll(Star)) return;
  SleepSeconds(1);
  PrintLine("STEAMY");
  if (Poll(Enter)) AsciiRequest();
  SleepSeconds(1);
  PrintLine("SIZZLING");
  if (Poll(Star)) return;
  SleepSeconds(1);
  PrintLine("ASCII REQUESTS?");
  for (;;) {
    if (Poll(Enter)) AsciiRequest();
    if (Poll(Star)) return;
  }
}

// Option 2; returns when "*" moves on to option 3.
void TriviaOption() {
  NewMenuScreen();
  if (Poll(Enter)) Trivia();
  if (Poll(Star)) return;
  MoveCursor(14, 1);
  PrintLine(NextOptionLine);
  MoveCursor(15, 1);
  PrintLine(HitEnterLine);
  for (const std::string_view word : {"UNADULTERATED", "PHUNKY", "MOLDY", "CHEEZY"}) {
    SleepSeconds(1);
    PrintLine(word);
    if (Poll(Enter)) Trivia();
    if (Poll(Star)) return;
  }
  SleepSeconds(1);
  PrintLine("TRIVIA?");
  for (;;) {
    if (Poll(Enter)) Trivia();
    if (Poll(Star)) return;
  }
}

enum class ExitChoice { Leave, BackToStart, None };

// The two polls that follow every line of option 3.
ExitChoice PollExit() {
  if (Poll(Enter)) return ExitChoice::Leave;
  if (Poll(Star)) return ExitChoice::BackToStart;
  return ExitChoice::None;
}

// Option 3; its block of seven lines prints over itself until a key is taken.
ExitChoice ExitOption() {
  NewMenuScreen();
  for (;;) {
    if (const ExitChoice choice = PollExit(); choice != ExitChoice::None) return choice;
    MoveCursor(14, 1);
    PrintLine(NextOptionLine);
    if (const ExitChoice choice = PollExit(); choice != ExitChoice::None) return choice;
    MoveCursor(15, 1);
    PrintLine(HitEnterLine);
    if (const ExitChoice choice = PollExit(); choice != ExitChoice::None) return choice;
    for (const std::string_view word : {"TEMPTING", "FIENDISH", "DEVIOUS", "UNDULATING", "EXIT?"}) {
      SleepSeconds(1);
      PrintLine(word);
      if (const ExitChoice choice = PollExit(); choice != ExitChoice::None) return choice;
    }
  }
}

}  // namespace

void MainMenu() {
  do {
    NewMenuScreen();
    RequestOption();
    TriviaOption();
  } while (ExitOption() == ExitChoice::BackToStart);
  // Leaving: where the last line left the print position.
  console::RingBell();
  console::RingBell();
  console::RingBell();
  PrintLine("jEW sELECTED tEW lEAVE");
  SleepSeconds(2);
  PrintLine(CreditLine);
  console::EndProgram();
}

void RunZolty() {
  console::StartConsole();
  MainMenu();
}

}  // namespace requester
