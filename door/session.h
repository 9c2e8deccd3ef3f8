// One caller's session: a place among the door's sessions, a private
// directory, zolty run there on the caller's terminal within the limits,
// and a complete request moved into the spool when zolty has ended.
#pragma once

#include "door/settings.h"

namespace door {

// Runs the session on this process's terminal; the door's exit status.
int RunSession(const Settings& settings);

// Spools the whole requests that sessions cut short left in their folders
// (the door killed, the machine stopped), and clears those folders; for the
// start of the server. The exit status.
int RecoverSessions(const Settings& settings);

}  // namespace door
