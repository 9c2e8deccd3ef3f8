// web_expect: what the browser edition must show for a key script, made on
// the scripted back end: the screen at each shot and at the end (cells,
// attributes and cursor, and its rows as a screen reader gets them), the
// screenshot tool's PNG of each, the speaker's bells and tones, the exit
// code and the files the program wrote (and their text as Unicode).
//
//   web_expect --font FONT --out FOLDER [--disk-limit BYTES] [--in-the-way NAME] SCRIPT
//
// --in-the-way puts a folder of that name where the program will write.
//
// FOLDER gets NAME.json, NAME.png (the end), NAME.SHOT.png for each shot
// and the files under NAME.files/, NAME being the script's name without .keys.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/scripted/scripted_backend.h"
#include "tools/record/key_script.h"
#include "tools/record/psf_font.h"
#include "tools/record/recording.h"
#include "tools/record/screen_png.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The screen's rows as a screen reader gets them: code page 437 as
// Unicode, without the blanks at their ends.
std::string RowsJson(const pc::Snapshot& screen) {
  std::string rows;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    std::string text;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      pc::AppendUtf8(pc::Cp437ToUnicode(screen.cells[(row * pc::ScreenColumns + column) * 2]),
                     text);
    }
    for (bool trimmed = true; trimmed;) {
      trimmed = text.ends_with(' ') || text.ends_with("\u00a0");
      if (text.ends_with(' '))
        text.pop_back();
      else if (trimmed)
        text.resize(text.size() - 2);
    }
    rows += (row ? ", " : "") + JsonString(text);
  }
  return "[" + rows + "]";
}

// A file of code page 437 text as UTF-8, its line breaks and tabs kept.
std::string TextOfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  for (char c; in.get(c);) {
    if (c == '\r' || c == '\n' || c == '\t')
      text += c;
    else
      pc::AppendUtf8(pc::Cp437ToUnicode(static_cast<std::uint8_t>(c)), text);
  }
  return text;
}

std::string ScreenJson(const std::string& name, const pc::Snapshot& screen) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string cells;
  for (const std::uint8_t byte : screen.cells) {
    cells.push_back(Hex[byte >> 4]);
    cells.push_back(Hex[byte & 15]);
  }
  const pc::HardwareCursor& cursor = screen.cursor;
  return "{\"name\": \"" + name + "\", \"time_ns\": " + std::to_string(screen.time_ns) +
         ", \"mode\": " + std::to_string(screen.mode) + ", \"cursor\": [" +
         std::to_string(cursor.row) + ", " + std::to_string(cursor.column) + ", " +
         (cursor.visible ? "1" : "0") + ", " +
         (cursor.shape == pc::CursorShape::HalfBlock ? "1" : "0") + "], \"cells\": \"" + cells +
         "\", \"text\": " + RowsJson(screen) + "}";
}

// The screenshot tool's picture of the screen.
void WriteScreenshot(const fs::path& path, const pc::Snapshot& screen,
                     const record::PsfFont& font) {
  record::WritePng(
      path.string(),
      record::DrawScreen(record::FrameOfSnapshot(screen, record::RecordingCaps()), font));
}

// Files may grow to this many bytes while the program runs; a write past
// that comes back short, as on a full disk, instead of the signal ending us.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::optional<rlim_t> bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    if (bytes) {
      rlimit limit = saved_;
      limit.rlim_cur = *bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

int Expect(const std::string& script_path, const std::string& font_path, const fs::path& out,
           std::optional<rlim_t> disk_limit, const std::string& in_the_way) {
  const record::ParsedScript parsed = record::ParseKeyScript(ReadText(script_path));
  if (const auto* error = std::get_if<record::ScriptError>(&parsed)) {
    std::cerr << script_path << ":" << error->Text() << "\n";
    return 1;
  }
  const record::KeyScript& script = std::get<record::KeyScript>(parsed);
  const record::PsfFont font = record::PsfFont::Load(font_path);
  const std::string name = fs::path(script_path).stem().string();

  pc::ScriptedBackend backend;
  if (!in_the_way.empty()) fs::create_directory(backend.PathOf(in_the_way));
  record::Schedule(script, backend);
  int exit_code = pc::Machine::NotEnded;
  {
    const FileSizeLimit limit(disk_limit);
    pc::Machine machine(backend);
    exit_code = machine.Run([&] { record::RunProgram(script.program); });
  }

  fs::create_directories(out / (name + ".files"));
  std::string files, texts;
  for (const auto& entry : fs::directory_iterator(backend.Directory())) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), out / (name + ".files") / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
    files +=
        std::string(files.empty() ? "" : ", ") + "\"" + entry.path().filename().string() + "\"";
    texts += std::string(texts.empty() ? "" : ", ") + JsonString(entry.path().filename().string()) +
             ": " + JsonString(TextOfFile(entry.path()));
  }
  std::string shots;
  std::size_t taken = 0;
  for (const record::ScriptStep& step : script.steps) {
    if (step.kind != record::ScriptStep::Kind::Shot) continue;
    const pc::Snapshot& screen =
        taken < backend.Snapshots().size() ? backend.Snapshots()[taken] : backend.FinalScreen();
    ++taken;
    shots += std::string(shots.empty() ? "" : ",\n    ") + ScreenJson(step.text, screen);
    WriteScreenshot(out / (name + "." + step.text), screen, font);
  }
  const pc::Snapshot& final_screen = backend.FinalScreen();
  // A program that has ended shows no cursor.
  pc::Snapshot final_picture = final_screen;
  if (exit_code != pc::Machine::NotEnded) final_picture.cursor.visible = false;
  WriteScreenshot(out / (name + ".png"), final_picture, font);
  std::string sounds;
  for (const pc::SoundEvent& sound : backend.Sounds()) {
    sounds += std::string(sounds.empty() ? "" : ", ") + "[" +
              std::to_string(static_cast<int>(sound.kind)) + ", " + std::to_string(sound.tone_hz) +
              "]";
  }
  std::ofstream json(out / (name + ".json"), std::ios::binary);
  json << "{\n  \"program\": \"" << (script.program == record::Program::Zolty ? "zolty" : "tormex")
       << "\",\n  \"exit_code\": " << exit_code << ",\n  \"end_ns\": " << backend.NowNs()
       << ",\n  \"disk_limit\": " << (disk_limit ? std::to_string(*disk_limit) : "null")
       << ",\n  \"in_the_way\": \"" << in_the_way << "\""
       << ",\n  \"sounds\": [" << sounds << "]"
       << ",\n  \"files\": [" << files << "],\n  \"texts\": {" << texts
       << "},\n  \"shots\": [\n    " << shots
       << "],\n  \"final\": " << ScreenJson("final", final_screen) << "\n}\n";
  if (!json.flush()) throw std::runtime_error("cannot write " + (out / (name + ".json")).string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font_path(record::DefaultFontPath);
  std::string out = ".";
  std::optional<rlim_t> disk_limit;
  std::string in_the_way;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--font" && i + 1 < argc) {
      font_path = argv[++i];
    } else if (argument == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (argument == "--disk-limit" && i + 1 < argc) {
      disk_limit = std::stoull(argv[++i]);
    } else if (argument == "--in-the-way" && i + 1 < argc) {
      in_the_way = argv[++i];
    } else if (script.empty() && !argument.starts_with("-")) {
      script = argument;
    } else {
      script.clear();
      break;
    }
  }
  if (script.empty()) {
    std::cerr << "usage: web_expect --font FONT --out FOLDER [--disk-limit BYTES] [--in-the-way "
                 "NAME] SCRIPT\n";
    return 2;
  }
  try {
    fs::create_directories(out);
    return Expect(script, font_path, out, disk_limit, in_the_way);
  } catch (const std::exception& error) {
    std::cerr << "web_expect: " << error.what() << "\n";
    return 1;
  }
}
