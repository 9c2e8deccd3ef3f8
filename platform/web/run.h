// Runs a program in the page: the entry point of both programs' main in the
// browser edition.
#pragma once

#include <functional>

namespace pc {

// Runs the program on a machine with the browser back end and returns its
// exit status; the page hears of the end and offers to run it again.
int RunInBrowser(const std::function<void()>& program);

}  // namespace pc
