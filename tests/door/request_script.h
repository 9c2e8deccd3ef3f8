// A request as a caller types it, key by key at typing speed, and the
// zolty.req that the same keys give on the scripted back end.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "tests/door/caller.h"

namespace door_test {

// Ten answers, each the keys as the terminal sends them ("\x7f" is
// Backspace); one key a character.
using TypedAnswers = std::array<std::string, 10>;

// Answers of their own for caller number n: no two callers' files alike.
TypedAnswers AnswersFor(int n);

// The zolty.req of these answers from a whole scripted run of zolty.
std::string ScriptedRequestFile(const TypedAnswers& answers);
// The same run's last screen.
pc::Snapshot ScriptedEndScreen(const TypedAnswers& answers);

// Types a whole request into a caller: Enter in the menu until the request
// starts, each answer at typing speed behind its question, and a key that
// ends the long pause. Step() does the next thing that is due.
class Typist {
 public:
  enum class Stage { Menu, Answering, Pause, Ending };
  using Clock = std::chrono::steady_clock;

  Typist(Caller& caller, const TypedAnswers& answers, std::chrono::milliseconds key_interval);

  void Step();
  // Holds the typist back (Step does nothing) while hold says so.
  void HoldWhile(std::function<bool()> hold) { hold_ = std::move(hold); }

  Stage stage() const { return stage_; }
  int question() const { return question_; }  // 0-9 while answering
  std::size_t keys() const { return keys_; }  // keys of the answer typed so far
  bool answer_sent() const { return sent_enter_; }
  // When the key before the long pause's screen went: the last Enter.
  Clock::time_point last_enter() const { return last_enter_; }

 private:
  Caller& caller_;
  TypedAnswers answers_;
  std::chrono::milliseconds key_interval_;
  std::function<bool()> hold_;
  Stage stage_ = Stage::Menu;
  int question_ = 0;
  std::size_t keys_ = 0;
  bool sent_enter_ = false;
  Clock::time_point next_ = Clock::now();
  Clock::time_point last_enter_{};
};

}  // namespace door_test
