// Ports on 127.0.0.1 for the servers the door's tests start.
#pragma once

namespace door_test {

// A port nobody listens on now.
int FreePort();
// Does something listen on the port?
bool Accepts(int port);

}  // namespace door_test
