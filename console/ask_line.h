// The prompted line input: a question, the line editor, and the one text
// read from the typed line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// Prints the question, "?" and a blank, lets the user type and edit a line,
// and gives back the text it holds; a line holding more than one text gets
// "Redo from start" and the question again.
std::string AskLine(std::string_view prompt);

// The one text of a typed line: blanks around it skipped, a quoted text up to
// its closing quote, an unquoted one up to a comma with trailing spaces
// removed. Nothing when anything is left over.
std::optional<std::string> ParseAnswer(std::string_view line);

}  // namespace console
