#include "platform/host.h"

#include <algorithm>
#include <exception>

namespace pc {
namespace {
Machine* current_machine = nullptr;
}

Machine::Machine(Backend& backend)
    : backend_(backend),
      speaker_(backend),
      dos_(display_, speaker_, backend.DirectoryFd(), &backend) {}

Machine& Current() { return *current_machine; }

void Machine::DispatchTicksUntil(std::int64_t time_ns) {
  while (TickTimeNs(ticks_ + 1) <= time_ns) {
    ++ticks_;
    if (tick_handler_) tick_handler_();
  }
}

void Machine::Dispatch() {
  for (const InputEvent& event : events_) {
    DispatchTicksUntil(event.time_ns);
    switch (event.kind) {
      case InputEvent::Kind::Key:
        keyboard_.KeyDown(event.keystroke);
        break;
      case InputEvent::Kind::ModifierDown:
        keyboard_.KeyDown(std::nullopt);
        break;
      case InputEvent::Kind::Break:
        keyboard_.CtrlBreak();
        break;
      case InputEvent::Kind::Terminate: {
        const int signal_number = event.signal_number;
        events_.clear();
        if (shutdown_) {
          try {
            shutdown_();
          } catch (const ProgramExit&) {
          }
        }
        dos_.Exit(128 + signal_number);
      }
    }
  }
  events_.clear();
  DispatchTicksUntil(backend_.NowNs());
}

void Machine::Wait(std::int64_t deadline_ns) {
  backend_.Present(display_);
  const std::int64_t until = std::min(deadline_ns, TickTimeNs(ticks_ + 1));
  backend_.WaitForEvents(until, events_);
  Dispatch();
}

void Machine::Pump() {
  backend_.WaitForEvents(std::numeric_limits<std::int64_t>::min(), events_);
  Dispatch();
}

int Machine::Run(const std::function<void()>& program) {
  Machine* const previous = current_machine;
  current_machine = this;
  int code = 0;
  std::exception_ptr failure;
  try {
    program();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (const BackendStop&) {
    code = NotEnded;
  } catch (...) {
    // Anything else ends the run too: the files are closed and the terminal
    // handed back before the failure goes on to the caller.
    code = NotEnded;
    failure = std::current_exception();
  }
  dos_.CloseAll();
  backend_.Finish(display_, code);
  current_machine = previous;
  if (failure) std::rethrow_exception(failure);
  return code;
}

}  // namespace pc
