#include "tests/door/request_script.h"

#include "platform/scripted/scripted_backend.h"
#include "requester/request_form.h"
#include "requester/texts.h"
#include "tests/requester/zolty_run.h"
#include "tests/support/files.h"

namespace door_test {
namespace {

using requester::Questions;

constexpr std::array<const char*, 3> Kinds = {"pic", "logo", "menu"};

}  // namespace

TypedAnswers AnswersFor(int n) {
  const std::string id = std::to_string(n);
  return {
      "caller" + id,
      "c" + id + "@example.org",
      "door numbr\x7f\x7f"
      "ber " +
          id,  // two typing slips taken back
      Kinds[static_cast<std::size_t>(n) % Kinds.size()],
      "\"because, " + id + "\"",
      "for my board " + id,
      "yes " + id,
      std::to_string(n * 7 % 13),
      "huge",
      "#door" + id,
  };
}

// A whole run of zolty with these answers typed, to its end.
void RunScripted(requester::ZoltyRun& run, const TypedAnswers& answers) {
  run.Type(1.5, "\r");  // taken by the Enter poll behind "STEAMY"
  std::int64_t at = pc::Seconds(5);
  for (const std::string& answer : answers) {
    for (const char key : answer) {
      const char c = key == '\x7f' ? '\b' : key;
      run.backend.TypeAt(at, std::string_view(&c, 1));
      at += pc::Ms(10);
    }
    run.backend.TypeAt(at, "\r");
    at += pc::Seconds(1);
  }
  run.Type(30, " ");  // ends the long pause
  run.Go(2000);
}

std::string ScriptedRequestFile(const TypedAnswers& answers) {
  requester::ZoltyRun run;
  RunScripted(run, answers);
  return testing_support::ReadWholeFile(
      run.backend.PathOf(std::string(requester::RequestFileName)));
}

pc::Snapshot ScriptedEndScreen(const TypedAnswers& answers) {
  requester::ZoltyRun run;
  RunScripted(run, answers);
  return run.End();
}

Typist::Typist(Caller& caller, const TypedAnswers& answers, std::chrono::milliseconds key_interval)
    : caller_(caller), answers_(answers), key_interval_(key_interval) {}

void Typist::Step() {
  const auto now = Clock::now();
  if (stage_ == Stage::Menu && (caller_.RowStartsWith(14, "jEW sELECTED aSCII rEQUEST") ||
                                caller_.Asking(Questions[0].prompt)))
    stage_ = Stage::Answering;
  if ((hold_ && hold_()) || now < next_) return;
  switch (stage_) {
    case Stage::Menu:
      if (caller_.RowStartsWith(15, "Hit Enter For...")) {
        // An Enter that a "*" poll takes is lost: again after a while.
        caller_.Send("\r");
        next_ = now + std::chrono::seconds(3);
      }
      return;
    case Stage::Answering: {
      const std::string& answer = answers_[static_cast<std::size_t>(question_)];
      if (keys_ == 0 && !sent_enter_ && !caller_.Asking(Questions[question_].prompt)) return;
      if (sent_enter_) {
        // The next question's screen, or the closing lines after the tenth.
        const bool next_shows = question_ + 1 < static_cast<int>(Questions.size())
                                    ? caller_.Asking(Questions[question_ + 1].prompt)
                                    : caller_.Shows(requester::PauseMark);
        if (!next_shows) return;
        sent_enter_ = false;
        keys_ = 0;
        if (++question_ == static_cast<int>(Questions.size())) stage_ = Stage::Pause;
        return;
      }
      if (keys_ < answer.size()) {
        caller_.Send(answer.substr(keys_++, 1));
      } else {
        caller_.Send("\r");
        sent_enter_ = true;
        last_enter_ = now;
      }
      next_ = now + key_interval_;
      return;
    }
    case Stage::Pause:
      caller_.Send(" ");
      stage_ = Stage::Ending;
      return;
    case Stage::Ending:
      return;
  }
}

}  // namespace door_test
