// tormex on the scripted back end, for the tests: a whole run, or a piece
// of the program run after the console's start-up.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "appgen/console.h"
#include "appgen/run_time.h"
#include "appgen/tormex.h"
#include "platform/scripted/scripted_backend.h"

namespace appgen {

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
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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

// Files may grow to a few bytes only while it lives; writes past that come
// back short, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit tight = saved_;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace appgen
