// The files a recording leaves: the asciicast and the PNG screenshots.
#pragma once

#include <string>
#include <vector>

#include "tools/record/key_script.h"
#include "tools/record/psf_font.h"
#include "tools/record/recording.h"

namespace record {

// Writes the script's recording (if it names one) and its shots into the
// folder; returns the paths written. Throws std::runtime_error on a file
// that cannot be written.
std::vector<std::string> WriteRecording(const KeyScript& script, const Recording& recording,
                                        const PsfFont& font, const std::string& folder);

}  // namespace record
