// record: runs zolty or tormex from a key script on the scripted back end
// and writes the recording and screenshots the script asks for.
//
//   record [--font FILE] [--out FOLDER] SCRIPT...
//
// Files go to FOLDER, or beside each script when no folder is given.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/record/key_script.h"
#include "tools/record/psf_font.h"
#include "tools/record/recording.h"
#include "tools/record/recording_files.h"

namespace {

constexpr int UsageError = 2;

int Usage() {
  std::cerr << "usage: record [--font FILE] [--out FOLDER] SCRIPT...\n";
  return UsageError;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string font_path(record::DefaultFontPath);
  std::string out_folder;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if ((argument == "--font" || argument == "--out") && i + 1 < argc) {
      (argument == "--font" ? font_path : out_folder) = argv[++i];
    } else if (argument.starts_with("-")) {
      return Usage();
    } else {
      scripts.push_back(argument);
    }
  }
  if (scripts.empty()) return Usage();
  try {
    const record::PsfFont font = record::PsfFont::Load(font_path);
    for (const std::string& path : scripts) {
      const record::ParsedScript parsed = record::ParseKeyScript(ReadText(path));
      if (const auto* error = std::get_if<record::ScriptError>(&parsed)) {
        std::cerr << path << ":" << error->Text() << "\n";
        return 1;
      }
      const record::KeyScript& script = std::get<record::KeyScript>(parsed);
      const std::string folder =
          out_folder.empty() ? std::filesystem::path(path).parent_path().string() : out_folder;
      const std::string into = folder.empty() ? "." : folder;
      const record::Recording recording = record::RunScript(script);
      if (!script.cast.empty()) std::cout << "wrote " << WriteCast(script, recording, into) << "\n";
      for (const std::string& written : WriteShots(recording, font, into)) {
        std::cout << "wrote " << written << "\n";
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "record: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
