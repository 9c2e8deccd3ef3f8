// A stored screen as the program's constant data: C++ source defining the
// cells as a std::array in namespace appgen.
#pragma once

#include <string>

#include "tools/cellimage/cell_art.h"

namespace cellimage {

std::string CppSource(const CellArt& art, const std::string& source_name);

}  // namespace cellimage
