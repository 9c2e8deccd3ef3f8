// What the SSH server tells the door about its caller, taken as untrusted
// text: only values of a plain, known form are used, never anything that
// could become part of a path, a command or a terminal sequence.
#pragma once

#include <string>
#include <vector>

namespace door {

// The caller's address and port from SSH_CONNECTION (or SSH_CLIENT), as
// "127.0.0.1 port 40222"; "unknown" when neither has the proper form.
std::string CallerPeer(const char* ssh_connection, const char* ssh_client);

// The address alone of such a peer ("127.0.0.1"), or "unknown".
std::string CallerAddress(const std::string& peer);

// The environment zolty gets: the caller's terminal type and locale where
// they are of a plain form (lang where the caller sent no LANG), a home in
// the session's directory, no sound card, and the address that the door
// mails requests to, if it does.
std::vector<std::string> ZoltyEnvironment(const std::string& directory, const std::string& lang,
                                          const std::string& mail_to);

}  // namespace door
