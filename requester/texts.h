// Texts that the menu, the request and the trivia share.
#pragma once

#include <string_view>

namespace requester {

// The last line of every way out of the program.
constexpr std::string_view CreditLine = "k0d3d bY3 z0lTy.  45C1iZ bY3 z0lTy 73w";
// The line that stands over the long pauses.
constexpr std::string_view PauseMark = ".d$b. pAWz .d$b.";

}  // namespace requester
