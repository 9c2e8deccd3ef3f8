#include "platform/host.h"

#include <algorithm>
#include <exception>

namespace pc {

Machine::Machine(Backend& backend)
    : backend_(backend),
      speaker_(backend),
      dos_(display_, speaker_, backend.DirectoryFd(), &backend) {}

void Machine::DispatchTicksUntil(std::int64_t time_ns) {
  while (next_tick_ns_ <= time_ns) {
    next_tick_ns_ = TickTimeNs(++ticks_ + 1);
    if (tick_handler_) tick_handler_();
  }
}

void Machine::Dispatch(const InputEvent& event) {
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
      pending_.clear();
      if (shutdown_) {
        try {
          shutdown_();
        } catch (const ProgramExit&) {
        }
      }
      dos_.Exit(128 + event.signal_number);
    }
  }
}

std::int64_t Machine::NextStepNs(std::int64_t deadline_ns) const {
  std::int64_t step_ns = std::min(deadline_ns, next_tick_ns_);
  if (!pending_.empty()) step_ns = std::min(step_ns, pending_.front().time_ns);
  return std::max(step_ns, program_ns_);
}

std::int64_t Machine::SleepUntilNs(std::int64_t deadline_ns) const {
  if (!tick_handler_) return deadline_ns;
  const std::int64_t ticks = ticks_to_change_ ? ticks_to_change_() : 1;
  if (ticks == NoTick) return deadline_ns;
  return std::min(deadline_ns, TickTimeNs(ticks_ + std::max<std::int64_t>(ticks, 1)));
}

void Machine::StepTo(std::int64_t step_ns) {
  std::size_t taken = 0;
  // Ticks due by an event's arrival are heard before it.
  while (taken < pending_.size() && pending_[taken].time_ns <= step_ns) {
    const InputEvent event = pending_[taken++];
    DispatchTicksUntil(event.time_ns);
    Dispatch(event);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
  DispatchTicksUntil(step_ns);
  program_ns_ = step_ns;
}

void Machine::Wait(std::int64_t deadline_ns) {
  for (;;) {
    const std::int64_t step_ns = NextStepNs(deadline_ns);
    if (step_ns <= known_ns_) return StepTo(step_ns);
    // Nothing is in hand before the step: the back end sleeps.
    backend_.Present(display_);
    backend_.WaitForEvents(SleepUntilNs(deadline_ns), pending_);
    known_ns_ = std::max(known_ns_, backend_.NowNs());
  }
}

void Machine::Pump() {
  // While the program's time is behind, what arrived since is in hand already.
  if (program_ns_ >= known_ns_) {
    backend_.WaitForEvents(std::numeric_limits<std::int64_t>::min(), pending_);
    known_ns_ = std::max(known_ns_, backend_.NowNs());
  }
  StepTo(program_ns_);
}

int Machine::Run(const std::function<void()>& program) {
  Machine* const previous = running;
  running = this;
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
  running = previous;
  if (failure) std::rethrow_exception(failure);
  return code;
}

}  // namespace pc
