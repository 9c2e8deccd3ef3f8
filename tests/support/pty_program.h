// A program run as a user runs it in a terminal: in a pseudo-terminal of its
// own, as the foreground job of a new session (under a leader that stands in
// for the shell), in a fresh folder of its own, its output fed to a terminal
// emulator whose answers go back to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"
#include "tests/terminal/vterm_screen.h"

namespace testing_support {

// Where a helper was called from, for its failure messages.
struct CalledAt {
  CalledAt(const char* file_name = __builtin_FILE(), int line_number = __builtin_LINE())
      : file(file_name), line(line_number) {}
  const char* file;
  int line;
};

struct PtyProgramStart {
  // The program's path, then its arguments.
  std::vector<std::string> command;
  // Set for it over the tests' own environment and the terminal's defaults:
  // TERM=xterm-256color, LC_ALL=C.UTF-8, none of the variables that name
  // the terminal the tests run in, and no sound card.
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25;
  int columns = 80;
  pc::ColourDepth depth = pc::ColourDepth::Palette256;  // the emulator's colours
  // The leader acts as a job-control shell: it takes the terminal back when
  // the program stops; SIGUSR1 to it is "fg", SIGUSR2 is "kill %1" (SIGTERM,
  // then SIGCONT, the job left in the background).
  bool job_shell = false;
};

class PtyProgram {
 public:
  explicit PtyProgram(const PtyProgramStart& start);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Feeds the emulator with what the program writes (and the program with
  // the emulator's answers) for a while, or until done says so. Time running
  // out, or the program ending, before done says so fails the test at the
  // caller's line, with the last bytes received.
  void Pump(int milliseconds, const std::function<bool()>& done = nullptr, CalledAt caller = {});
  // The same for a wait that may rightly come to nothing (a key that a poll
  // of the menu loses, say): whether done said so in time.
  bool PumpAtMost(int milliseconds, const std::function<bool()>& done);
  // Pumps until the terminal shows this video memory and cursor (ten
  // seconds at most, which only a heavily loaded machine needs).
  void PumpUntilShown(const std::vector<std::uint8_t>& cells, const pc::HardwareCursor& cursor,
                      bool mono = false, CalledAt caller = {});
  // Pumps until nothing more has come for 300 ms from now: the tail of a
  // frame that already shows (the cursor's shape, say) is in.
  void PumpUntilQuiet(CalledAt caller = {});
  // Pumps until the program has put the terminal in raw mode, so that what
  // is sent next reaches it as keys, not as a line the terminal echoes.
  void PumpUntilStarted(CalledAt caller = {});
  // Has nothing come from the program for this long?
  bool QuietFor(int milliseconds) const;

  // Bytes typed, or a terminal's answer.
  void Send(std::string_view bytes);
  // Types a key again, a second apart, until done says so (the menu's polls
  // may each lose one): whether it did within ten presses.
  bool SendUntil(std::string_view bytes, const std::function<bool()>& done);
  // The window's new size: the emulator's, and the terminal's (SIGWINCH).
  void Resize(int rows, int columns);
  void Signal(int signal_number) const;
  // The terminal goes away, as when its window is closed.
  void CloseTerminal();

  // Waits for the program to end; its wait status (-1, and a failure at
  // the caller's line, if it has not ended in time).
  int WaitForExit(int milliseconds = 15000, CalledAt caller = {});
  // The program's wait status if it ends within the time (0: has it ended
  // already?), else nothing. Once it has ended, all it wrote is shown.
  std::optional<int> ExitWithin(int milliseconds, CalledAt caller = {});

  // The terminal's modes now, and whether they are those it started with.
  termios Modes() const;
  bool ModesAsBefore() const;
  // Are paste reports left on (turned on and not off again)?
  bool PasteLeftOn() const;

  terminal_test::EmulatedTerminal& terminal() { return terminal_; }
  const terminal_test::EmulatedTerminal& terminal() const { return terminal_; }
  // Every byte received from the program so far.
  std::string& received() { return received_; }
  const std::string& received() const { return received_; }
  // The program's folder (its working directory), removed at the end.
  const std::string& Folder() const { return folder_; }
  pid_t pid() const { return pid_; }
  pid_t leader() const { return leader_; }

 private:
  enum class Pumped : std::uint8_t { Done, Gone, OutOfTime };
  Pumped PumpFor(int milliseconds, const std::function<bool()>& done);
  std::string LastBytes() const;

  terminal_test::EmulatedTerminal terminal_;
  std::string folder_;
  int master_ = -1;
  pid_t pid_ = -1;     // the program
  pid_t leader_ = -1;  // the session leader above it
  bool exited_ = false;
  int status_ = 0;
  termios modes_before_{};
  std::string received_;
  std::chrono::steady_clock::time_point last_output_ = std::chrono::steady_clock::now();
};

// The last bytes of what a terminal received, readable in a message:
// control bytes as \xNN.
std::string LastBytesShown(const std::string& received, std::size_t count);

}  // namespace testing_support
