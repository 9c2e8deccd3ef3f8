// Whether a file is a whole "zolty.req": the ten lines of the request, each
// its label, its answer and a carriage return and line feed, nothing more.
#pragma once

#include <string_view>

namespace door {

// The longest answer the line editor takes, and so the largest request.
constexpr std::size_t AnswerMaxBytes = 255;

bool IsCompleteRequest(std::string_view bytes);

}  // namespace door
