#include "tools/record/recording.h"

#include <algorithm>

#include "appgen/tormex.h"
#include "platform/terminal/renderer.h"
#include "requester/requester.h"

namespace record {

void RunProgram(Program program) {
  if (program == Program::Zolty) {
    requester::RunZolty();
  } else {
    appgen::RunTormex();
  }
}

void Schedule(const KeyScript& script, pc::ScriptedBackend& backend) {
  for (const ScriptStep& step : script.steps) {
    switch (step.kind) {
      case ScriptStep::Kind::Key:
        backend.KeyAt(step.time_ns, step.keystroke);
        break;
      case ScriptStep::Kind::Type:
        backend.TypeAt(step.time_ns, step.text);
        break;
      case ScriptStep::Kind::Break:
        backend.BreakAt(step.time_ns);
        break;
      case ScriptStep::Kind::Shot:
        // The screen as it stands just before the moment: keys at the same
        // moment come after the shot.
        backend.SnapshotAt(std::max<std::int64_t>(0, step.time_ns - 1));
        break;
    }
  }
  backend.SetTimeLimit(script.end_ns);
}

pc::TerminalCaps RecordingCaps() {
  pc::TerminalEnvironment xterm;
  xterm.term = "xterm-256color";
  xterm.colorterm = "truecolor";
  return pc::CapsFor(xterm);
}

pc::Frame FrameOfSnapshot(const pc::Snapshot& screen, const pc::TerminalCaps& caps) {
  pc::Display display;
  display.SetMode(screen.mode);
  for (std::size_t offset = 0; offset < screen.cells.size(); ++offset) {
    display.Current().Store(offset, screen.cells[offset]);
  }
  display.Cursor() = screen.cursor;
  return pc::FrameOf(display, caps, true);
}

Recording RunScript(const KeyScript& script) {
  Recording recording;
  const pc::TerminalCaps caps = RecordingCaps();
  pc::TerminalState terminal;
  pc::ScriptedBackend backend;
  Schedule(script, backend);
  backend.OnWait([&](const pc::Display& display, std::int64_t now_ns) {
    std::string bytes = pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps);
    if (!bytes.empty()) recording.events.push_back({now_ns, std::move(bytes)});
  });
  pc::Machine machine(backend);
  recording.exit_code = machine.Run([&] { RunProgram(script.program); });

  // The screen the program left, which no wait presented.
  const pc::Snapshot& final_screen = backend.FinalScreen();
  std::string last = pc::RenderFrame(terminal, FrameOfSnapshot(final_screen, caps), caps);
  if (!last.empty()) recording.events.push_back({final_screen.time_ns, std::move(last)});
  recording.final_screen = final_screen;
  recording.end_ns = backend.NowNs();
  // The recording lasts to the end of the run, even when the screen stood still.
  if (recording.events.empty() || recording.events.back().time_ns < recording.end_ns) {
    recording.events.push_back({recording.end_ns, ""});
  }

  std::size_t taken = 0;
  for (const ScriptStep& step : script.steps) {
    if (step.kind != ScriptStep::Kind::Shot) continue;
    const std::vector<pc::Snapshot>& snapshots = backend.Snapshots();
    recording.shots.push_back(
        {step.text, taken < snapshots.size() ? snapshots[taken] : final_screen});
    ++taken;
  }
  return recording;
}

}  // namespace record
