// Whether a file is a whole "zolty.req": the ten lines of the request, each
// its label, its answer and a carriage return and line feed, nothing more.
#pragma once

#include <cstddef>
#include <string_view>

namespace door {

// The longest answer the line editor takes, and so the largest request.
constexpr std::size_t AnswerMaxBytes = 255;

// The largest whole request: every label, the longest answers, the line ends.
constexpr std::size_t RequestMaxBytes = 4096;

bool IsCompleteRequest(std::string_view bytes);

}  // namespace door
