// cellimage: turns a stored screen's source (see cell_art.h for the format)
// into the program's constant data or into a .bin or .ans file with SAUCE.
//   cellimage cc  SOURCE OUTPUT.cc
//   cellimage bin SOURCE OUTPUT.bin
//   cellimage ans SOURCE OUTPUT.ans
// Exit code 0 when done, 1 when the source is refused, 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/art/art_files.h"
#include "tools/cellimage/cell_art.h"
#include "tools/cellimage/cpp_source.h"
#include "tools/files/output_file.h"

namespace {

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "cellimage: %s\n", message.c_str());
  return code;
}

// What the SAUCE records of tormex's screens say.
art::ArtInfo InfoOf(const cellimage::CellArt& art) {
  return {
      .title = "tormex " + art.name, .author = "(anonymous)", .group = "KoVAX", .date = "19960325"};
}

}  // namespace

int main(int argc, char** argv) {
  tools::ReportFileSizeLimitAsError();
  if (argc != 4) {
    return Fail(2, "usage: cellimage cc|bin|ans SOURCE OUTPUT");
  }
  const std::string command = argv[1], source_path = argv[2], output_path = argv[3];
  if (command != "cc" && command != "bin" && command != "ans") {
    return Fail(2, "unknown command \"" + command + "\"");
  }
  const art::Source source = art::ReadSource(source_path);
  if (!source.error.empty()) return Fail(1, source.error);
  const cellimage::Parsed parsed = cellimage::ParseCellArt(source.lines, source_path);
  if (!parsed.error.empty()) return Fail(1, parsed.error);

  std::vector<std::uint8_t> bytes;
  if (command == "cc") {
    const std::string text =
        cellimage::CppSource(parsed.art, source_path.substr(source_path.rfind('/') + 1));
    bytes.assign(text.begin(), text.end());
  } else if (command == "bin") {
    bytes = art::BinFile(parsed.art.cells, InfoOf(parsed.art));
  } else {
    bytes = art::AnsFile(parsed.art.cells, InfoOf(parsed.art));
  }
  if (std::string error = tools::ReplaceFile(output_path, bytes); !error.empty()) {
    return Fail(1, error);
  }
  return 0;
}
