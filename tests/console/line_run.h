// A whole line input on the scripted back end: the console starts, the
// screen is cleared, one question is asked at a given place and the answer
// and the print position after it are kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ask_line.h"
#include "console/console.h"
#include "platform/scripted/scripted_backend.h"

namespace console {

struct LineRun {
  pc::ScriptedBackend backend;
  pc::Machine machine{backend};
  int exit_code = pc::Machine::NotEnded;
  std::string answer = "(not stored)";
  int row_after = 0;
  int column_after = 0;
  bool cursor_shown_after = true;

  // Asks the question at (row, column); before reaches the screen first,
  // after follows the answer.
  void Ask(std::string_view prompt, int row = 14, int column = 1,
           const std::function<void()>& before = {}, const std::function<void()>& after = {}) {
    exit_code = machine.Run([&] {
      StartConsole();
      ClearScreen();
      if (before) before();
      MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
      answer = AskLine(prompt);
      row_after = State().PrintRow;
      column_after = State().PrintColumn;
      cursor_shown_after = pc::Current().display().Cursor().visible;
      if (after) after();
      EndProgram();
    });
  }
  const pc::Snapshot& Screen() const { return backend.FinalScreen(); }
  // Row from 1, trailing blanks removed.
  std::string Row(int row) const { return Screen().TrimmedRow(row - 1); }
};

// The keystrokes that type a text, one per character.
inline std::vector<pc::Keystroke> Typed(std::string_view text) {
  std::vector<pc::Keystroke> keys;
  for (const char c : text) keys.push_back(pc::KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
  return keys;
}

}  // namespace console
