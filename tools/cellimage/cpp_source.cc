#include "tools/cellimage/cpp_source.h"

#include "tools/art/byte_list.h"

namespace cellimage {

std::string CppSource(const CellArt& art, const std::string& source_name) {
  return "// Made by cellimage from " + source_name +
         "; edit that file, not this one.\n"
         "#include \"appgen/stored_screens.h\"\n\n"
         "namespace appgen {\n\n"
         "const std::array<std::uint8_t, " +
         std::to_string(art.cells.size()) + "> " + art.name + " = {\n" +
         art::ByteList(art.cells, "    ") + "};\n\n}  // namespace appgen\n";
}

}  // namespace cellimage
