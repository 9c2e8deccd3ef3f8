// The host: the back end that stands in for the PC's hardware, and the
// machine that ties the pieces together. Program logic never sleeps, spins
// or reads a file descriptor: every wait goes through Machine::Wait.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace pc {

constexpr std::int64_t NoDeadline = std::numeric_limits<std::int64_t>::max();
// A tick handler that no coming tick changes anything for.
constexpr std::int64_t NoTick = std::numeric_limits<std::int64_t>::max();

// Something that arrived from outside: a key, a lone shift or lock key going
// down, Ctrl-Break, or a request to end the program (a termination signal).
struct InputEvent {
  enum class Kind : std::uint8_t { Key, ModifierDown, Break, Terminate };
  Kind kind = Kind::Key;
  Keystroke keystroke;
  int signal_number = 0;
  std::int64_t time_ns = 0;  // when it arrived, in the program's time
};

// Thrown by a back end to stop a run that will never end by itself (a
// script that has run out of time); the run unwinds like an exit.
struct BackendStop {};

// What a machine runs on: the real terminal, or a script with virtual time.
class Backend : public SpeakerSink, public ConsoleListener {
 public:
  // The program's time: nanoseconds since its start.
  virtual std::int64_t NowNs() = 0;
  // Blocks until an event arrives or the deadline passes, and appends what
  // arrived. A deadline at or before now takes in what is there and returns.
  virtual void WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) = 0;
  // Shows the display as it stands.
  virtual void Present(const Display& display) = 0;
  // The program has ended with this exit code: show the final screen and
  // hand the terminal back.
  virtual void Finish(const Display& display, int exit_code) = 0;
  // The directory that the program's files live in.
  virtual int DirectoryFd() = 0;
  void ConsoleOutput(std::uint8_t /*character*/) override {}
};

// The one blocking call, and how it sleeps.
//
// The program sees an ideal PC: Wait returns at the first of its deadline,
// the next input event and the next clock tick, as if the host woke for
// every tick. The host does not: it sleeps until the next moment at which
// something can change, which is the deadline, an input event (a key, a
// signal), a step the back end keeps for itself (a blink, a bell), or the
// tick at which an installed tick handler next changes something (the
// handler says when that is; a handler that does not say is woken for at
// every tick). When it wakes, the ticks it slept through are heard one Wait
// at a time, in order, before anything that came after them, without
// sleeping again: a loop of two key polls goes round once per tick as on
// the PC, so which poll takes a key follows from the tick it came in, and a
// countdown of 18n+q ticks ends on its tick. The program's time (NowNs) is
// the moment the last Wait ended; events that came later are held until the
// program's time reaches them. A still screen costs no wake-up at all: a
// loop of polls, a key wait and a 999-second pause each sleep once.
class Machine {
 public:
  explicit Machine(Backend& backend);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Display& display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }
  Speaker& speaker() { return speaker_; }
  Dos& dos() { return dos_; }
  Backend& backend() { return backend_; }

  // The program's time: where its last wait ended.
  std::int64_t NowNs() const { return program_ns_; }
  // Clock ticks dispatched so far.
  std::int64_t Ticks() const { return ticks_; }

  // The one blocking call: shows the screen, then waits until the next
  // input event, clock tick or the deadline, and dispatches what arrived
  // (keys into the buffer, key-down and tick handlers, Ctrl-Break).
  void Wait(std::int64_t deadline_ns = NoDeadline);
  // Takes in what has arrived by the program's time, without waiting.
  void Pump();

  // Heard at every clock tick. ticks_to_change says how many ticks from now
  // the handler next changes something (1: the next one; NoTick: none will),
  // so that the host sleeps through the others; without it every tick counts.
  void SetTickHandler(std::function<void()> handler,
                      std::function<std::int64_t()> ticks_to_change = {}) {
    tick_handler_ = std::move(handler);
    ticks_to_change_ = std::move(ticks_to_change);
  }
  // Run when a termination signal ends the program: closes what the program
  // holds open, as its normal end would.
  void SetShutdownHandler(std::function<void()> handler) { shutdown_ = std::move(handler); }

  // Runs a program to its end and returns its exit code (NotEnded if the
  // back end stopped it first). However the run ends, the program's files are
  // closed and the terminal is handed back; an exception other than the
  // program's exit then goes on to the caller.
  static constexpr int NotEnded = -1;
  int Run(const std::function<void()>& program);

 private:
  // Where the program's next Wait ends, as far as the events in hand tell.
  std::int64_t NextStepNs(std::int64_t deadline_ns) const;
  // How long the back end may sleep: to the deadline or a tick that matters.
  std::int64_t SleepUntilNs(std::int64_t deadline_ns) const;
  // Moves the program's time to step_ns, dispatching what falls by then.
  void StepTo(std::int64_t step_ns);
  void Dispatch(const InputEvent& event);
  void DispatchTicksUntil(std::int64_t time_ns);

  Backend& backend_;
  Display display_;
  Keyboard keyboard_;
  Speaker speaker_;
  Dos dos_;
  std::int64_t ticks_ = 0;
  std::int64_t next_tick_ns_ = TickTimeNs(1);  // when tick ticks_ + 1 falls
  std::int64_t program_ns_ = 0;                // the program's time
  std::int64_t known_ns_ = 0;                  // the back end's time when it last answered
  std::function<void()> tick_handler_;
  std::function<std::int64_t()> ticks_to_change_;
  std::function<void()> shutdown_;
  std::vector<InputEvent> pending_;  // arrived, not yet reached by the program's time

  // The machine whose Run is under way (the innermost one).
  static inline Machine* running = nullptr;
  friend Machine& Current();
};

// The machine that the running program is on.
inline Machine& Current() {
  return *Machine::running;
}

}  // namespace pc
