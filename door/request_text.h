// A spooled request as the artist reads it: its bytes are the PC's code page
// 437, shown as UTF-8, control codes as their PC symbols, so that nothing a
// caller typed can reach the artist's terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace door {

// The request's lines, each ended by a line feed.
std::string RequestAsText(std::string_view request);

// A spooled request as zolty-spool read shows it: its name, time and
// caller, a blank line, its lines.
std::string ShownRequest(std::string_view name, std::string_view time, std::string_view peer,
                         std::string_view request);

// One field of a request ("alias", "email", ...): the answer after its
// label, as text; "" when the request has no such line.
std::string AnswerText(std::string_view request, std::size_t question);

}  // namespace door
