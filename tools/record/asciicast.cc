#include "tools/record/asciicast.h"

#include <charconv>
#include <cstdio>

namespace record {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string CastSeconds(std::int64_t time_ns) {
  const std::int64_t us = (time_ns + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1'000'000),
                static_cast<long long>(us % 1'000'000));
  return text;
}

std::string AsciicastText(const CastHeader& header, const std::vector<CastEvent>& events) {
  std::string out = "{\"version\": 2, \"width\": " + std::to_string(header.width) +
                    ", \"height\": " + std::to_string(header.height);
  if (header.idle_limit_s) {
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, *header.idle_limit_s).ptr;
    out += ", \"idle_time_limit\": " + std::string(number, end);
  }
  if (!header.title.empty()) out += ", \"title\": " + JsonString(header.title);
  out += ", \"env\": {\"TERM\": " + JsonString(header.term) + "}}\n";
  for (const CastEvent& event : events) {
    out += "[" + CastSeconds(event.time_ns) + ", \"o\", " + JsonString(event.bytes) + "]\n";
  }
  return out;
}

}  // namespace record
