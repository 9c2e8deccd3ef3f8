// The files a recording leaves: the asciicast and the PNG screenshots.
#pragma once

#include <string>
#include <vector>

#include "tools/record/key_script.h"
#include "tools/record/psf_font.h"
#include "tools/record/recording.h"

namespace record {

// Writes the recording as the asciicast the script names into the folder;
// returns its path. Throws std::runtime_error if it cannot be written.
std::string WriteCast(const KeyScript& script, const Recording& recording,
                      const std::string& folder);

// Writes each shot as a PNG into the folder; returns the paths written.
// Throws std::runtime_error on a file that cannot be written.
std::vector<std::string> WriteShots(const Recording& recording, const PsfFont& font,
                                    const std::string& folder);

}  // namespace record
