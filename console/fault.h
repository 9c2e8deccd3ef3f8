// The console's fault stop (a report line, files closed, a key wait, exit 0)
// and the end that it shares with the program's own end.
#pragma once

#include "console/errors.h"

namespace console {

// The report through the operating system's console output, every channel
// closed, "Hit any key to return to system", a key wait, exit code 0.
[[noreturn]] void StopWithError(ErrorMessage number, Location location);
// The same stop from its second step on: what the line input's break uses
// after it has printed "*Break*".
[[noreturn]] void StopAfterReport();
// The end shared by the program's end and its fault stop: the key-label line
// off, the cursor visible with its start-up shape at the print position,
// the handlers removed, exit code 0.
[[noreturn]] void RestoreAndExit();

}  // namespace console
