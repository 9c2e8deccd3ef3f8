#include "tools/record/recording_files.h"

#include <fstream>
#include <stdexcept>

#include "tools/record/asciicast.h"
#include "tools/record/screen_png.h"

namespace record {

std::string WriteCast(const KeyScript& script, const Recording& recording,
                      const std::string& folder) {
  CastHeader header;
  header.title = script.title;
  header.idle_limit_s = script.idle_limit_s;
  const std::string path = folder + "/" + script.cast;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << AsciicastText(header, recording.events);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::vector<std::string> WriteShots(const Recording& recording, const PsfFont& font,
                                    const std::string& folder) {
  std::vector<std::string> written;
  const pc::TerminalCaps caps = RecordingCaps();
  for (const Shot& shot : recording.shots) {
    const std::string path = folder + "/" + shot.name;
    WritePng(path, DrawScreen(FrameOfSnapshot(shot.screen, caps), font));
    written.push_back(path);
  }
  return written;
}

}  // namespace record
