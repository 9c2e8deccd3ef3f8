// cellimage: turns a stored screen's source (see cell_art.h for the format)
// into the program's constant data or into a .bin or .ans file with SAUCE.
//   cellimage cc  SOURCE OUTPUT.cc
//   cellimage bin SOURCE OUTPUT.bin
//   cellimage ans SOURCE OUTPUT.ans
// Exit code 0 when done, 1 when the source is refused, 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tools/art/art_files.h"
#include "tools/cellimage/cell_art.h"
#include "tools/cellimage/cpp_source.h"
#include "tools/files/output_file.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "cellimage: %s\n", message.c_str());
  return 1;
}

const cli::Program CellImage{
    .name = "cellimage",
    .synopsis = {"cc SOURCE.art OUTPUT.cc", "bin SOURCE.art OUTPUT.bin",
                 "ans SOURCE.art OUTPUT.ans"},
    .summary = "Turns a screen's art source into constant data, or a .bin or .ans with SAUCE.",
    .min_operands = 3,
    .max_operands = 3,
};

// What the SAUCE records of tormex's screens say.
art::ArtInfo InfoOf(const cellimage::CellArt& art) {
  return {
      .title = "tormex " + art.name, .author = "(anonymous)", .group = "KoVAX", .date = "19960325"};
}

}  // namespace

int main(int argc, char** argv) {
  tools::ReportFileSizeLimitAsError();
  const cli::CommandLine line = cli::Parse(CellImage, argc, argv);
  if (line.exit_status) return *line.exit_status;
  const std::string &command = line.operands[0], &source_path = line.operands[1],
                    &output_path = line.operands[2];
  if (command != "cc" && command != "bin" && command != "ans") {
    return cli::Fail(CellImage, "unknown command " + command);
  }
  const art::Source source = art::ReadSource(source_path);
  if (!source.error.empty()) return Fail(source.error);
  const cellimage::Parsed parsed = cellimage::ParseCellArt(source.lines, source_path);
  if (!parsed.error.empty()) return Fail(parsed.error);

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
    return Fail(error);
  }
  return 0;
}
