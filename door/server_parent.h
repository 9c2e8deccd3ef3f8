// Whether the door was started by the SSH server itself: only then is the
// caller's address in its environment the one the server saw. A login by
// su, login or on a console has another parent and is refused.
#pragma once

#include <string>

namespace door {

// The name of the program that started this process ("sshd", "su", ...).
std::string ParentProgram();

// Is this the name of the SSH server's own process for a session?
bool IsSshServer(const std::string& program);

}  // namespace door
