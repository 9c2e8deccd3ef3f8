// cellimage: turns a stored screen's source (see cell_art.h for the format)
// into the program's constant data or into a .bin or .ans file with SAUCE.
//   cellimage cc  SOURCE OUTPUT.cc
//   cellimage bin SOURCE OUTPUT.bin
//   cellimage ans SOURCE OUTPUT.ans
// Exit code 0 when done, 1 when the source is refused, 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cellimage/cell_art.h"
#include "tools/cellimage/exports.h"

namespace {

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "cellimage: %s\n", message.c_str());
  return code;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return Fail(2, "usage: cellimage cc|bin|ans SOURCE OUTPUT");
  }
  const std::string command = argv[1], source_path = argv[2], output_path = argv[3];
  std::ifstream in(source_path, std::ios::binary);
  if (!in) return Fail(1, "cannot read " + source_path);
  std::ostringstream source;
  source << in.rdbuf();
  const cellimage::Parsed parsed = cellimage::ParseCellArt(source.str(), source_path);
  if (!parsed.error.empty()) return Fail(1, parsed.error);

  std::vector<std::uint8_t> bytes;
  if (command == "cc") {
    const std::string text =
        cellimage::CppSource(parsed.art, source_path.substr(source_path.rfind('/') + 1));
    bytes.assign(text.begin(), text.end());
  } else if (command == "bin") {
    bytes = cellimage::BinFile(parsed.art);
  } else if (command == "ans") {
    bytes = cellimage::AnsFile(parsed.art);
  } else {
    return Fail(2, "unknown command \"" + command + "\"");
  }
  if (!WriteFile(output_path, bytes)) return Fail(1, "cannot write " + output_path);
  return 0;
}
