// Key scripts: what a recording does to one of the programs, line by line
// (keys, typed text and pauses at moments of the program's clock, and the
// screenshots to take). The format is told in docs/record.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyboard.h"

namespace record {

enum class Program : std::uint8_t { Zolty, Tormex };

// One thing that happens at a moment of the program's clock.
struct ScriptStep {
  enum class Kind : std::uint8_t { Key, Type, Break, Shot };
  Kind kind = Kind::Key;
  std::int64_t time_ns = 0;
  pc::Keystroke keystroke;  // Key
  std::string text;         // Type: code page 437 bytes; Shot: the PNG's file name
  int line = 0;             // where the script says it
};

struct KeyScript {
  Program program = Program::Zolty;
  std::string title;                   // the recording's title
  std::string cast;                    // the recording's file name; empty: no recording
  std::optional<double> idle_limit_s;  // players shorten longer pauses to this
  std::vector<ScriptStep> steps;       // in time order
  std::int64_t end_ns = 0;             // the run stops here unless the program ends first
};

// A line the parser could not take: where, and what it expected there.
struct ScriptError {
  int line = 0;
  std::string message;
  // "line 3: expected ..."
  std::string Text() const;
};

using ParsedScript = std::variant<KeyScript, ScriptError>;

// Reads a whole key script (UTF-8 text); the first bad line is the error.
ParsedScript ParseKeyScript(std::string_view text);

// How long a run goes on after its last scripted moment when the script has
// no "end" line.
constexpr std::int64_t DefaultTailNs = 1'000'000'000;

}  // namespace record
