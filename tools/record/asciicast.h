// Recordings in the asciicast version 2 format that terminal players play:
// a header line, then one line per piece of terminal output with its moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record {

// What the terminal got at one moment of the program's clock.
struct CastEvent {
  std::int64_t time_ns = 0;
  std::string bytes;  // UTF-8 text and control sequences
};

struct CastHeader {
  int width = 80;
  int height = 25;
  std::string title;                   // left out when empty
  std::optional<double> idle_limit_s;  // players shorten longer pauses to this
  std::string term = "xterm-256color";
};

// The whole recording as the file holds it: each line a JSON value, times
// in seconds with six decimals.
std::string AsciicastText(const CastHeader& header, const std::vector<CastEvent>& events);

// A JSON string holding the text (quotes, backslashes and control
// characters escaped; UTF-8 as it is).
std::string JsonString(std::string_view text);

// A moment as seconds with six decimals: "1.500000".
std::string CastSeconds(std::int64_t time_ns);

}  // namespace record
