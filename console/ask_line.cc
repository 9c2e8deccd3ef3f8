#include "console/ask_line.h"

#include "console/console.h"
#include "console/console_state.h"
#include "console/line_editor.h"

namespace console {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// The question from the print position on, with no move to a fresh row
// first: one that does not fit the rest of the row wraps at column 80.
void PrintPrompt(std::string_view prompt) {
  StartScreenText();
  for (const char c : prompt) WriteScreenChar(static_cast<std::uint8_t>(c));
  WriteScreenChar('?');
  WriteScreenChar(' ');
}

}  // namespace

std::optional<std::string> ParseAnswer(std::string_view line) {
  std::size_t at = SkipBlanks(line, 0);
  std::string text;
  if (at < line.size() && line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    text = line.substr(at + 1, end - at - 1);
    at = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t comma = line.find(',', at);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    text = line.substr(at, end - at);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    at = end;
  }
  if (SkipBlanks(line, at) != line.size()) return std::nullopt;
  return text;
}

std::string AskLine(std::string_view prompt) {
  NoteStatement();
  for (;;) {
    PrintPrompt(prompt);
    LineEditor editor;
    StartLine(editor);
    EditLine(editor);
    LineEnd();
    if (std::optional<std::string> text = ParseAnswer(LineText(editor))) return *text;
    LineEnd();
    PrintText("Redo from start");
    LineEnd();
  }
}

}  // namespace console
