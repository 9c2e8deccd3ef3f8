// A program started as a user starts it, in a pseudo-terminal of 80x25
// with TERM=xterm-256color (unless its environment says otherwise), watched
// from outside: the bytes it writes, when they come, and what /proc says of
// its memory, CPU and wake-ups.
#pragma once

#include <pty.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

class PtyChild {
 public:
  // environment: NAME=value pairs set for the program on top of the rest
  // (TERM among them, in place of xterm-256color).
  explicit PtyChild(const std::vector<std::string>& command,
                    const std::vector<std::string>& environment = {});
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Reads what the program writes until it has been quiet for quiet_ms.
  std::string ReadUntilQuiet(int quiet_ms);
  // Microseconds from the start until `count` bytes have come (or the end).
  // With an answer, the terminal sends it as soon as it sees query (as a
  // terminal answers its queries).
  double MicrosecondsUntilBytes(std::size_t count, std::string_view query = {},
                                std::string_view answer = {});
  // Microseconds from the start (or the last Restart) until the program
  // writes something that contains marker.
  double MicrosecondsUntil(std::string_view marker);
  void Restart() { started_ = Clock::now(); }
  // Microseconds from the start until the program has ended.
  double MicrosecondsUntilEnd();
  void Send(std::string_view bytes);
  // Reads and drops output for this long.
  void Drain(std::chrono::milliseconds duration);

  // From /proc: peak resident memory in kB; voluntary context switches and
  // CPU time (ns) summed over the program's threads.
  long PeakKb() const;
  long VoluntarySwitches() const;
  long CpuNs() const;
  // The program's threads, and whether one of its mappings names `library`.
  int Threads() const;
  bool Maps(std::string_view library) const;
  pid_t Pid() const { return pid_; }
  int Fd() const { return master_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  Clock::time_point started_;
  std::size_t received_ = 0;
};

}  // namespace bench
