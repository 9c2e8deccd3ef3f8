#include "tools/record/recording_files.h"

#include <stdexcept>

#include "tools/files/output_file.h"
#include "tools/record/asciicast.h"
#include "tools/record/screen_png.h"

namespace record {

std::string WriteCast(const KeyScript& script, const Recording& recording,
                      const std::string& folder) {
  CastHeader header;
  header.title = script.title;
  header.idle_limit_s = script.idle_limit_s;
  const std::string path = folder + "/" + script.cast;
  if (std::string error = tools::ReplaceFile(path, AsciicastText(header, recording.events));
      !error.empty()) {
    throw std::runtime_error(error);
  }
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
