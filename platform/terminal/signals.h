// The signals the terminal back end listens to, one table in signals.cc:
// every signal whose default is to end the process ends the program as its
// own end would. Handlers only set flags and write a byte to a self-pipe,
// which the one blocking call polls; a crash hands the terminal back with
// async-signal-safe calls only and dies of the same signal.
#pragma once

#include <termios.h>

#include <string_view>

namespace pc {

// The signals that reached us since the last look, one bit each.
struct SignalsArrived {
  bool terminate = false;  // SIGTERM, or another whose default ends the process
  bool hangup = false;     // SIGHUP
  bool interrupt = false;  // SIGINT: Ctrl-Break
  bool resize = false;     // SIGWINCH
  bool stop = false;       // SIGTSTP
  bool resume = false;     // SIGCONT
};

// Installs the handlers; the returned descriptor becomes readable when a
// signal arrives.
int InstallSignalHandlers();
// Puts the previous handlers back. After a termination signal the
// terminating ones are ignored instead, so that the exit status stays
// 128 + the first of them even if another comes while the process ends.
void RemoveSignalHandlers();
// The first termination signal that arrived (SIGHUP or one that ends the
// process), 0 if none.
int FirstTerminationSignal();
// Takes the signals that arrived and empties the self-pipe.
SignalsArrived TakeSignals();

// What a crash must do to the terminal: write these bytes to fd (unless the
// terminal hung up) and set these terminal modes. Kept in static storage.
void SetCrashRestore(int fd, const termios& modes, std::string_view bytes);
// After a hangup nothing more may be written, not even by a crash.
void SetCrashRestoreSilent();
// The terminal is handed back: a crash has nothing more to restore.
void ClearCrashRestore();

// Stops the process as the terminal's suspend key would, returning once it
// is continued.
void StopProcess();

}  // namespace pc
