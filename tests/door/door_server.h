// A real OpenSSH server on 127.0.0.1, started for one test: the door's own
// server as shipped (door/sshd_zolty_config) with a free port, a throw-away
// host key, a user of its own with a key for its callers, and the door's
// settings; or a host's server with door/sshd_match.conf appended. Needs
// root (the server and the user); everything goes when it is destroyed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace door_test {

struct DoorSetup {
  std::string settings;       // extra lines for the door's settings file; ROOT: Root()
  std::string force_command;  // what the server runs instead of the door (benchmarks' reference)
  bool open_door = false;     // the user has an empty password: callers need no key
  std::string shell;          // the user's login shell; empty: /bin/sh; DOOR: Door()
  // A host's own server with the door's block appended, instead of the
  // door's own server as shipped.
  bool appended_block = false;
  // The server sees the door's settings as /etc/zolty-door.conf (in a
  // mount namespace of its own), as the door run as the login shell reads them.
  bool settings_in_etc = false;
};

class DoorServer {
 public:
  explicit DoorServer(const DoorSetup& setup = {});
  ~DoorServer();
  DoorServer(const DoorServer&) = delete;
  DoorServer& operator=(const DoorServer&) = delete;

  // Why the test cannot run here ("" when it can).
  static std::string Unavailable();

  bool Running() const { return sshd_ > 0; }
  int Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Root() const { return root_; }
  // The build's programs, copied where the door's user can run them.
  std::string Door() const { return root_ + "/bin/zolty-door"; }
  std::string Zolty() const { return root_ + "/bin/zolty"; }
  std::string SpoolTool() const { return root_ + "/bin/zolty-spool"; }
  std::string ClientKey() const { return root_ + "/client_key"; }
  std::string Spool() const { return root_ + "/spool"; }
  std::string Work() const { return root_ + "/work"; }
  std::string SshdConfig() const { return root_ + "/sshd_config"; }
  std::string DoorConfig() const { return root_ + "/door.conf"; }

  // A program of the test's own in Root(), for the door's user to run.
  void PutProgram(const std::string& name, const std::string& text) const;

  // The files of a spool folder ("new", "tmp", "done"), sorted.
  std::vector<std::string> Files(const std::string& folder) const;
  // The requests in new/, their bytes, by name order.
  std::vector<std::string> Requests() const;
  // What is left in the sessions' folder besides the places' lock files.
  std::vector<std::string> SessionLeftovers() const;
  // The door's log and the server's.
  std::string DoorLog() const;
  std::string SshdLog() const;
  // Waits until the door's log has a line with text; whether it came.
  bool WaitForLog(const std::string& text, int seconds = 30) const;
  // Processes running as the door's user.
  std::vector<pid_t> UserProcesses() const;
  // Waits until the user has no process left; whether that came.
  bool WaitForNoProcesses(int seconds = 30) const;

  // The server's processes: the listener and every descendant of it (each
  // connection's, the door's, zolty's).
  std::vector<pid_t> ServerProcesses() const;
  // Ends every process of the server, the listener and each connection's,
  // with a signal, as a shutdown of the machine would.
  void StopServer(int signal);

 private:
  void Start(const std::string& force_command);

  std::string root_;
  std::string user_;
  unsigned user_id_ = 0;
  int port_ = 0;
  pid_t sshd_ = -1;
  bool appended_block_ = false;
  bool settings_in_etc_ = false;
};

}  // namespace door_test
