// A run of one of the programs on the scripted back end, driven by a key
// script: the terminal back end's frames at every wait, and the screens at
// the scripted shots.
#pragma once

#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/scripted/scripted_backend.h"
#include "platform/terminal/terminal_caps.h"
#include "tools/record/asciicast.h"
#include "tools/record/key_script.h"

namespace record {

struct Shot {
  std::string name;
  pc::Snapshot screen;
};

struct Recording {
  std::vector<CastEvent> events;          // the terminal's output, in time order
  std::vector<Shot> shots;                // in the script's order
  pc::Snapshot final_screen;              // the screen the run ended on
  std::int64_t end_ns = 0;                // when the run ended
  int exit_code = pc::Machine::NotEnded;  // NotEnded when the script's end stopped it
};

// The terminal the recordings are made for: an xterm with 24-bit colour,
// which blinks text itself.
pc::TerminalCaps RecordingCaps();

// The program's whole run, as its main function starts it.
void RunProgram(Program program);

// Puts the script's keys, breaks and shots on the back end at their moments
// (a shot just before its moment) and its end as the run's time limit.
void Schedule(const KeyScript& script, pc::ScriptedBackend& backend);

// Runs the script's program from its start to its end or the script's end.
// A shot shows the screen as it stood just before its moment, so that keys
// at the same moment come after it; a shot after the program ended shows
// the screen it left.
Recording RunScript(const KeyScript& script);

// The frame that the renderer makes of a snapshot of the screen.
pc::Frame FrameOfSnapshot(const pc::Snapshot& screen, const pc::TerminalCaps& caps);

}  // namespace record
