// record: runs zolty or tormex from a key script on the scripted back end
// and writes the recording and screenshots the script asks for.
//
//   record [--font=FILE] [--out=FOLDER] SCRIPT...
//
// Files go to FOLDER, or beside each script when no folder is given.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tools/files/input_file.h"
#include "tools/files/output_file.h"
#include "tools/record/key_script.h"
#include "tools/record/psf_font.h"
#include "tools/record/recording.h"
#include "tools/record/recording_files.h"

namespace {

// A key script is a page of text; a larger file is no script.
constexpr std::uint64_t MaxScriptBytes = 1 << 20;

constexpr cli::Option Options[] = {
    {"font", "FILE", "the PC's 8x16 font, a PSF file, plain or gzip"},
    {"out", "FOLDER", "where the files go (beside each script by default)"},
};
const cli::Program Record{
    .name = "record",
    .synopsis = {"[OPTION]... SCRIPT..."},
    .summary = "Runs zolty or tormex from key scripts into recordings and screenshots.",
    .options = Options,
    .min_operands = 1,
    .max_operands = cli::Program::Unlimited,
};

std::string ReadText(const std::string& path) {
  const tools::Input input = tools::ReadInputFile(path, MaxScriptBytes);
  if (!input.error.empty()) throw std::runtime_error(input.error);
  return std::string(input.bytes.begin(), input.bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  tools::ReportFileSizeLimitAsError();
  const cli::CommandLine line = cli::Parse(Record, argc, argv);
  if (line.exit_status) return *line.exit_status;
  const std::string font_path = line.Value("font", record::DefaultFontPath);
  const std::string out_folder = line.Value("out");
  const std::vector<std::string>& scripts = line.operands;
  try {
    const record::PsfFont font = record::PsfFont::Load(font_path);
    for (const std::string& path : scripts) {
      const record::ParsedScript parsed = record::ParseKeyScript(ReadText(path));
      if (const auto* error = std::get_if<record::ScriptError>(&parsed)) {
        std::cerr << "record: " << path << ":" << error->Text() << "\n";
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
