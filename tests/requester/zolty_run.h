// A whole run of zolty on the scripted back end, for the program tests.
#pragma once

#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "requester/requester.h"

namespace requester {

struct ZoltyRun {
  pc::ScriptedBackend backend;
  pc::Machine machine{backend};
  int exit_code = pc::Machine::NotEnded;

  // Types a text, one key per character, at a virtual time.
  void Type(double seconds, std::string_view text) { backend.TypeAt(pc::Seconds(seconds), text); }
  void Snap(double seconds) { backend.SnapshotAt(pc::Seconds(seconds)); }
  void Go(double limit_seconds) {
    backend.SetTimeLimit(pc::Seconds(limit_seconds));
    exit_code = machine.Run([] { RunZolty(); });
  }
  // The snapshot taken for a time, in the order they were asked for.
  const pc::Snapshot& At(std::size_t index) const { return backend.Snapshots().at(index); }
  const pc::Snapshot& End() const { return backend.FinalScreen(); }
};

// Rows 14 and below (from 1) as text, each trimmed.
inline std::vector<std::string> LinesFrom14(const pc::Snapshot& screen, int last_row = 25) {
  std::vector<std::string> lines;
  for (int row = 14; row <= last_row; ++row) lines.push_back(screen.TrimmedRow(row - 1));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace requester
