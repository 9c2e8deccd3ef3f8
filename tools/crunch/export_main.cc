// screen_export: draws each of zolty's stored screens with the program's own
// renderer on a cleared screen and writes it in the art scene's formats, as
// .bin (the raw cells) and .ans (text with colour codes), each tagged with a
// SAUCE record.
//   screen_export OUTPUT_DIRECTORY DATE(CCYYMMDD)
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/host.h"
#include "platform/scripted/scripted_backend.h"
#include "screens/stored_screens.h"
#include "tools/art/art_files.h"
#include "tools/files/output_file.h"
#include "tools/sauce/record.h"

namespace {

struct StoredScreen {
  const char* name;
  const char* title;
  const screens::CrunchedImage& (*art)();
};
constexpr StoredScreen Screens[] = {
    {"menu_art", "zolty main menu", screens::MenuArt},
    {"request_art", "zolty ascii request", screens::RequestArt},
    {"trivia_art", "zolty trivia", screens::TriviaArt},
};

// The screen as the program shows it: cleared to blanks in light grey on
// black, then the picture drawn at the top-left cell.
art::Cells DrawnScreen(const screens::CrunchedImage& image) {
  pc::ScriptedBackend backend;
  pc::Machine machine(backend);
  art::Cells cells;
  machine.Run([&] {
    pc::VideoBuffer& buffer = pc::Current().display().Colour();
    for (std::size_t cell = 0; cell < pc::ShownBytes; cell += 2) buffer.StoreCell(cell, ' ', 0x07);
    screens::DrawCrunched(image, 0);
    cells.assign(buffer.Data(), buffer.Data() + pc::ShownBytes);
  });
  return cells;
}

}  // namespace

int main(int argc, char** argv) {
  tools::ReportFileSizeLimitAsError();
  const cli::Program export_program{
      .name = "screen_export",
      .synopsis = {"OUTPUT_DIRECTORY CCYYMMDD"},
      .summary = "Writes zolty's stored screens as .bin and .ans, dated in their SAUCE.",
      .min_operands = 2,
      .max_operands = 2,
  };
  const cli::CommandLine line = cli::Parse(export_program, argc, argv);
  if (line.exit_status) return *line.exit_status;
  const std::string& directory = line.operands[0];
  const std::string& date = line.operands[1];
  if (!sauce::IsValidDate(date)) return cli::Fail(export_program, "not a CCYYMMDD date: " + date);
  for (const StoredScreen& screen : Screens) {
    const art::Cells cells = DrawnScreen(screen.art());
    const art::ArtInfo info{
        .title = screen.title, .author = "zolty", .group = "kovax", .date = date};
    const std::string base = directory + "/" + screen.name;
    for (const auto& [extension, bytes] : {std::pair{".bin", art::BinFile(cells, info)},
                                           std::pair{".ans", art::AnsFile(cells, info)}}) {
      if (std::string error = tools::ReplaceFile(base + extension, bytes); !error.empty()) {
        std::cerr << "screen_export: " << error << "\n";
        return 1;
      }
    }
  }
  return 0;
}
