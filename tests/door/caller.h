// A caller of the door: a real "ssh -tt" in a pseudo-terminal of 80x25, its
// screen kept by a terminal emulator, its keys typed by the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/door/door_server.h"
#include "tests/terminal/vterm_screen.h"

namespace door_test {

class Caller {
 public:
  // options: more ssh options ("-T" asks for no terminal); command: what
  // the caller asks the server to run.
  explicit Caller(const DoorServer& server, const std::vector<std::string>& options = {},
                  const std::vector<std::string>& command = {});
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // The terminal to wait on; -1 once nothing more can come.
  int Fd() const { return hung_up_ ? -1 : master_; }
  // Takes what has arrived from the door, without waiting.
  void Take();
  // Takes output until done says so or the time is up; whether done said so.
  bool PumpUntil(const std::function<bool()>& done, int seconds = 30);
  void Send(std::string_view bytes);

  bool RowStartsWith(int row, std::string_view text) const;
  // Some row of the screen holds this text.
  bool Shows(std::string_view text) const;
  // The line editor waits right behind this question.
  bool Asking(std::string_view prompt) const;
  const terminal_test::EmulatedTerminal& terminal() const { return terminal_; }
  // Everything the door sent, as bytes.
  const std::string& Received() const { return received_; }

  // Has ssh ended? Its exit status then, through Status().
  bool Ended();
  int Status() const { return status_; }
  // Waits for ssh to end; whether it did in time.
  bool WaitForEnd(int seconds = 30);
  void Kill(int signal);

 private:
  terminal_test::EmulatedTerminal terminal_;
  std::string received_;
  int master_ = -1;
  bool hung_up_ = false;  // the terminal's far side is closed
  pid_t child_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// Takes output of every caller until done says so; whether it did in time.
bool PumpAll(std::vector<Caller*> callers, const std::function<bool()>& done, int seconds);

}  // namespace door_test
