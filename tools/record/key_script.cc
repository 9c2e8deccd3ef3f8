#include "tools/record/key_script.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "tools/record/key_names.h"

namespace record {
namespace {

// No script runs longer than a day of the program's clock.
constexpr double MaxSeconds = 86'400;

struct Token {
  std::string text;
  bool quoted = false;
};

// A line as words and quoted texts; a word that starts with "#" begins a
// comment that runs to the end of the line.
struct Tokens {
  std::vector<Token> tokens;
  std::string error;
};

Tokens SplitLine(std::string_view line) {
  Tokens out;
  std::size_t pos = 0;
  const auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  while (pos < line.size()) {
    if (blank(pos)) {
      ++pos;
      continue;
    }
    if (line[pos] == '#') break;
    Token token;
    if (line[pos] == '"') {
      token.quoted = true;
      ++pos;
      for (;;) {
        if (pos >= line.size()) {
          out.error = "expected a closing \" before the end of the line";
          return out;
        }
        const char c = line[pos++];
        if (c == '"') break;
        if (c == '\\') {
          if (pos >= line.size() || (line[pos] != '"' && line[pos] != '\\')) {
            out.error = "expected \\\" or \\\\ after a backslash in a quoted text";
            return out;
          }
          token.text.push_back(line[pos++]);
          continue;
        }
        token.text.push_back(c);
      }
      if (pos < line.size() && !blank(pos)) {
        out.error = "expected a blank after the closing \"";
        return out;
      }
    } else {
      while (pos < line.size() && !blank(pos)) token.text.push_back(line[pos++]);
    }
    out.tokens.push_back(std::move(token));
  }
  return out;
}

// "Ab" as the script wrote it, for messages.
std::string Shown(const Token& token) {
  return token.quoted ? "\"" + token.text + "\"" : "'" + token.text + "'";
}

// A number of seconds as the script writes it: digits with an optional
// fraction ("2", "1.5", ".25"), at most a day.
std::optional<double> SecondsOf(const Token& token) {
  if (token.quoted || token.text.empty()) return std::nullopt;
  int dots = 0, digits = 0;
  for (const char c : token.text) {
    if (c == '.') {
      ++dots;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (dots > 1 || digits == 0 || token.text.back() == '.') return std::nullopt;
  double seconds = 0;
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  if (std::from_chars(first, last, seconds, std::chars_format::fixed).ptr != last) {
    return std::nullopt;
  }
  if (!std::isfinite(seconds) || seconds > MaxSeconds) return std::nullopt;
  return seconds;
}

std::int64_t NsOf(double seconds) {
  return std::llround(seconds * static_cast<double>(pc::NsPerSecond));
}

// A plain file name in the output folder with the given ending.
bool IsFileName(std::string_view name, std::string_view ending) {
  if (name.size() <= ending.size() || !name.ends_with(ending) || name.front() == '.') return false;
  for (const char c : name) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    if (!fits) return false;
  }
  return true;
}

// Typed text as code page 437 bytes; nothing if a character is not on the
// code page or is not printable.
std::optional<std::string> Cp437TextOf(std::string_view utf8) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> character = pc::DecodeUtf8(utf8, pos);
    if (!character) return std::nullopt;
    const std::optional<std::uint8_t> code = pc::UnicodeToCp437(*character);
    if (!code || *code < 0x20 || *code == 0x7F) return std::nullopt;
    bytes.push_back(static_cast<char>(*code));
  }
  return bytes;
}

class Parser {
 public:
  ParsedScript Run(std::string_view text);

 private:
  // A line's command; false when it is bad and error_ says why.
  bool TakeLine(std::vector<Token> tokens);
  bool TakeSetting(const std::string& command, const std::vector<Token>& args);
  bool TakeAction(const std::string& command, const std::vector<Token>& args);
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  // The arguments must be exactly these many; usage shows the command's form.
  bool Count(const std::vector<Token>& args, std::size_t count, std::string_view usage);
  bool Seconds(const Token& token, std::string_view what, double& seconds);
  void Add(ScriptStep step) {
    step.line = line_;
    step.time_ns = clock_ns_;
    script_.steps.push_back(std::move(step));
  }

  KeyScript script_;
  std::string error_;
  int line_ = 0;
  bool have_program_ = false;
  bool ended_ = false;
  std::int64_t clock_ns_ = 0;
  std::int64_t pace_ns_ = 0;
};

bool Parser::Count(const std::vector<Token>& args, std::size_t count, std::string_view usage) {
  if (args.size() < count) return Fail("expected '" + std::string(usage) + "', got too little");
  if (args.size() > count) {
    return Fail("expected '" + std::string(usage) + "', got " + Shown(args[count]) + " after it");
  }
  return true;
}

bool Parser::Seconds(const Token& token, std::string_view what, double& seconds) {
  const std::optional<double> value = SecondsOf(token);
  if (!value) {
    return Fail("expected " + std::string(what) +
                " in seconds (such as 2 or 1.5, at most 86400), got " + Shown(token));
  }
  seconds = *value;
  return true;
}

bool Parser::TakeSetting(const std::string& command, const std::vector<Token>& args) {
  double seconds = 0;
  if (command == "program") {
    if (!Count(args, 1, "program zolty|tormex")) return false;
    if (have_program_) return Fail("expected one 'program' line, got a second");
    if (args[0].text != "zolty" && args[0].text != "tormex") {
      return Fail("expected 'zolty' or 'tormex' after 'program', got " + Shown(args[0]));
    }
    script_.program = args[0].text == "zolty" ? Program::Zolty : Program::Tormex;
    have_program_ = true;
  } else if (command == "title") {
    if (!Count(args, 1, "title \"TEXT\"")) return false;
    std::size_t pos = 0;
    while (pos < args[0].text.size()) {
      if (!pc::DecodeUtf8(args[0].text, pos)) return Fail("expected a title in UTF-8");
    }
    script_.title = args[0].text;
  } else if (command == "cast") {
    if (!Count(args, 1, "cast NAME.cast")) return false;
    if (!IsFileName(args[0].text, ".cast")) {
      return Fail("expected a file name ending in .cast (letters, digits, '-', '_', '.'), got " +
                  Shown(args[0]));
    }
    script_.cast = args[0].text;
  } else if (command == "idle") {
    if (!Count(args, 1, "idle SECONDS") || !Seconds(args[0], "the longest pause", seconds)) {
      return false;
    }
    if (seconds <= 0) return Fail("expected the longest pause above 0 seconds, got 0");
    script_.idle_limit_s = seconds;
  } else if (command == "pace") {
    if (!Count(args, 1, "pace SECONDS") ||
        !Seconds(args[0], "the time between typed keys", seconds)) {
      return false;
    }
    pace_ns_ = NsOf(seconds);
  } else if (command == "wait") {
    if (!Count(args, 1, "wait SECONDS") || !Seconds(args[0], "a pause", seconds)) return false;
    clock_ns_ += NsOf(seconds);
    if (clock_ns_ > NsOf(MaxSeconds))
      return Fail("expected the script to end within 86400 seconds");
  } else {
    return false;
  }
  return true;
}

bool Parser::TakeAction(const std::string& command, const std::vector<Token>& args) {
  ScriptStep step;
  if (command == "key") {
    if (!Count(args, 1, "key NAME")) return false;
    const std::optional<NamedKey> named = KeyOfName(args[0].text);
    if (!named || args[0].quoted) {
      return Fail("expected a key name such as Enter, Esc, F1, Up, A or Ctrl+C, got " +
                  Shown(args[0]));
    }
    const std::optional<pc::Keystroke> keystroke = pc::KeystrokeFor(named->key, named->modifiers);
    if (!keystroke) return Fail("expected a key that gives a keystroke, got " + Shown(args[0]));
    step.kind = ScriptStep::Kind::Key;
    step.keystroke = *keystroke;
    Add(step);
  } else if (command == "type") {
    if (!Count(args, 1, "type WORD or type \"TEXT\"")) return false;
    const std::optional<std::string> text = Cp437TextOf(args[0].text);
    if (!text || text->empty()) {
      return Fail("expected printable text of the PC's character set, got " + Shown(args[0]));
    }
    if (pace_ns_ == 0) {
      step.kind = ScriptStep::Kind::Type;
      step.text = *text;
      Add(step);
      return true;
    }
    for (const char c : *text) {
      step.kind = ScriptStep::Kind::Type;
      step.text = std::string(1, c);
      Add(step);
      clock_ns_ += pace_ns_;
    }
    if (clock_ns_ > NsOf(MaxSeconds))
      return Fail("expected the script to end within 86400 seconds");
  } else if (command == "break") {
    if (!Count(args, 0, "break")) return false;
    step.kind = ScriptStep::Kind::Break;
    Add(step);
  } else if (command == "shot") {
    if (!Count(args, 1, "shot NAME.png")) return false;
    if (!IsFileName(args[0].text, ".png")) {
      return Fail("expected a file name ending in .png (letters, digits, '-', '_', '.'), got " +
                  Shown(args[0]));
    }
    step.kind = ScriptStep::Kind::Shot;
    step.text = args[0].text;
    Add(step);
  } else if (command == "end") {
    if (!Count(args, 0, "end")) return false;
    ended_ = true;
    script_.end_ns = clock_ns_;
  } else {
    return Fail(
        "expected a command (program, title, cast, idle, pace, wait, at, key, type, "
        "break, shot or end), got '" +
        command + "'");
  }
  return true;
}

bool Parser::TakeLine(std::vector<Token> tokens) {
  if (ended_) return Fail("expected nothing after the 'end' line");
  const Token& first = tokens.front();
  if (first.quoted) return Fail("expected a command, got the text " + Shown(first));
  if (!have_program_ && first.text != "program") {
    return Fail("expected 'program zolty' or 'program tormex' as the first line");
  }
  std::string command = first.text;
  std::vector<Token> args(tokens.begin() + 1, tokens.end());
  if (command == "at") {
    if (args.empty()) return Fail("expected 'at SECONDS COMMAND', got too little");
    double seconds = 0;
    if (!Seconds(args[0], "a moment", seconds)) return false;
    const std::int64_t at_ns = NsOf(seconds);
    if (at_ns < clock_ns_) {
      return Fail("expected a moment no earlier than the script has reached, got " +
                  Shown(args[0]) + ", which is before it");
    }
    if (args.size() < 2) return Fail("expected a command after 'at " + args[0].text + "'");
    clock_ns_ = at_ns;
    command = args[1].text;
    if (args[1].quoted) return Fail("expected a command after the moment, got " + Shown(args[1]));
    if (command == "at" || command == "wait" || command == "program" || command == "title" ||
        command == "cast" || command == "idle" || command == "pace") {
      return Fail("expected key, type, break, shot or end after 'at " + args[0].text + "', got '" +
                  command + "'");
    }
    args.erase(args.begin(), args.begin() + 2);
    return TakeAction(command, args);
  }
  error_.clear();
  if (TakeSetting(command, args)) return true;
  if (!error_.empty()) return false;
  return TakeAction(command, args);
}

ParsedScript Parser::Run(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++line_;
    Tokens split = SplitLine(line);
    if (!split.error.empty()) return ScriptError{line_, split.error};
    if (split.tokens.empty()) continue;
    if (!TakeLine(std::move(split.tokens))) return ScriptError{line_, error_};
  }
  if (!have_program_) {
    return ScriptError{line_ + 1,
                       "expected 'program zolty' or 'program tormex', got the end of "
                       "the script"};
  }
  if (!ended_) script_.end_ns = clock_ns_ + DefaultTailNs;
  return std::move(script_);
}

}  // namespace

std::string ScriptError::Text() const {
  return "line " + std::to_string(line) + ": " + message;
}

ParsedScript ParseKeyScript(std::string_view text) {
  return Parser().Run(text);
}

}  // namespace record
