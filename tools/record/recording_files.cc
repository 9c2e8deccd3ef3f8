#include "tools/record/recording_files.h"

#include <fstream>
#include <stdexcept>

#include "tools/record/asciicast.h"
#include "tools/record/screen_png.h"

namespace record {

std::vector<std::string> WriteRecording(const KeyScript& script, const Recording& recording,
                                        const PsfFont& font, const std::string& folder) {
  std::vector<std::string> written;
  if (!script.cast.empty()) {
    CastHeader header;
    header.title = script.title;
    header.idle_limit_s = script.idle_limit_s;
    header.term = "xterm-256color";
    const std::string path = folder + "/" + script.cast;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << AsciicastText(header, recording.events);
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
    written.push_back(path);
  }
  const pc::TerminalCaps caps = RecordingCaps();
  for (const Shot& shot : recording.shots) {
    const std::string path = folder + "/" + shot.name;
    WritePng(path, DrawScreen(FrameOfSnapshot(shot.screen, caps), font));
    written.push_back(path);
  }
  return written;
}

}  // namespace record
