#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/ask_line.h"
#include "console/channels.h"
#include "console/console.h"
#include "requester/mail_address.h"
#include "requester/request_form.h"
#include "requester/requester.h"
#include "requester/texts.h"
#include "screens/stored_screens.h"

namespace requester {
namespace {

constexpr int RequestChannel = 1;

// Every screen of the request: cleared, the picture, the print position on row 14.
void NewRequestScreen() {
  console::ClearScreen();
  screens::DrawCrunched(screens::RequestArt(), 0);
  console::MoveCursor(14, 1);
}

// Where a server that runs zolty sends each request on by itself, it names
// the address the requests reach in ZOLTY_REQUEST_MAIL; only a plain
// "name@domain" of printable characters is taken.
std::string RequestAddress() {
  const char* given = std::getenv("ZOLTY_REQUEST_MAIL");
  const std::string_view address = given != nullptr ? given : "";
  const auto at = address.find('@');
  bool plain = address.size() <= 254 && at != std::string_view::npos && at > 0 &&
               at + 1 < address.size() && address.find('@', at + 1) == std::string_view::npos;
  for (const char c : address) plain = plain && c > ' ' && c < 0x7f && c != '"' && c != '\\';
  return plain ? std::string(address) : std::string(RequestMailAddress);
}

}  // namespace

void AsciiRequest() {
  using console::PrintLine;
  NewRequestScreen();
  console::RingBell();
  console::RingBell();
  console::RingBell();
  PrintLine("jEW sELECTED aSCII rEQUEST");
  console::SleepSeconds(2);

  std::array<std::string, Questions.size()> answers;
  for (std::size_t i = 0; i < Questions.size(); ++i) {
    NewRequestScreen();
    answers[i] = console::AskLine(Questions[i].prompt);
  }

  NewRequestScreen();
  PrintLine("ok now I will compile this shit, hOld on... ");
  console::OpenOutputFile(RequestFileName, RequestChannel);
  for (std::size_t i = 0; i < Questions.size(); ++i) {
    console::PrintToFile(RequestChannel, Questions[i].label, false);
    console::PrintToFile(RequestChannel, answers[i], true);
  }
  // The closing lines tell the user the file is ready to send: it must be
  // complete on disk now, not only when the program ends.
  console::WriteOutChannel(RequestChannel);
  console::SleepSeconds(1);

  PrintLine("alright, i'm done asshole.  email this to " + RequestAddress() + ", or some shit");
  PrintLine("like that, or give it to him on irc. the file name is 'zolty.req' rename ");
  PrintLine("it to xx-type.req xx=your initials and type=menu/font/pic for faster response");
  PrintLine(PauseMark);
  console::SleepSeconds(999);

  console::ClearScreen();
  PrintLine(CreditLine);
  console::EndProgram();
}

}  // namespace requester
