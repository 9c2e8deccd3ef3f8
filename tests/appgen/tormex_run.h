// tormex on the scripted back end, for the tests: a whole run, or a piece
// of the program run after the console's start-up.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "appgen/console.h"
#include "appgen/run_time.h"
#include "appgen/tormex.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/files.h"

namespace appgen {

using testing_support::FileSizeLimit;

struct TormexRun {
  pc::ScriptedBackend backend;
  pc::Machine machine{backend};
  int exit_code = pc::Machine::NotEnded;

  // The whole program, ended by its own exit or by the time limit.
  void Go(double limit_seconds = 600) {
    backend.SetTimeLimit(pc::Seconds(limit_seconds));
    exit_code = machine.Run([] { RunTormex(); });
  }
  // A piece of the program after the start-up of its console and run time;
  // the exit code is 0 when the piece returns.
  void Piece(const std::function<void()>& piece, double limit_seconds = 600) {
    backend.SetTimeLimit(pc::Seconds(limit_seconds));
    exit_code = machine.Run([&] {
      StartConsole();
      StartRunTime();
      piece();
    });
  }

  void Keys(std::initializer_list<pc::Key> keys) {
    for (const pc::Key key : keys) backend.KeyAtNextWait(key);
  }
  void Type(std::string_view text) { backend.TypeAtNextWait(text); }

  std::string Path(std::string_view name) const { return backend.PathOf(name); }
  bool Exists(std::string_view name) const {
    struct stat info {};
    return stat(Path(name).c_str(), &info) == 0;
  }
  std::string File(std::string_view name) const {
    return testing_support::ReadWholeFile(Path(name));
  }
  void MakeFile(std::string_view name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // The beeps: tone-on events at 900 Hz.
  int Beeps() const {
    int beeps = 0;
    for (const pc::SoundEvent& sound : backend.Sounds()) {
      if (sound.kind == pc::SoundEvent::Kind::ToneOn && sound.tone_hz == 900) ++beeps;
    }
    return beeps;
  }
  const pc::Snapshot& End() const { return backend.FinalScreen(); }
};

}  // namespace appgen
