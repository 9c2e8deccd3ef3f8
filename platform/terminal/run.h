// Runs a program on the real terminal: the entry point of both programs' main.
#pragma once

#include <functional>

#include "platform/host.h"

namespace pc {

// Checks that standard input and output are a terminal (else a one-line
// message on standard error and exit status 1), takes the terminal over,
// runs the program on a machine with the terminal back end, hands the
// terminal back on every way out, and returns the exit status: 1, with the
// failure said on standard error, when the run stopped on an exception.
int RunInTerminal(const std::function<void()>& program);

}  // namespace pc
