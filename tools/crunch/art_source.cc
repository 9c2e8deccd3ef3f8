#include "tools/crunch/art_source.h"

#include <fstream>

#include "tools/crunch/cp437.h"
#include "tools/crunch/crunch_stream.h"

namespace crunch {

ArtRows ReadArt(const std::vector<std::string>& paths) {
  ArtRows art;
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {{}, path + ": cannot be read"};
    std::string line;
    for (int line_number = 1; std::getline(file, line); ++line_number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string where = path + ":" + std::to_string(line_number);
      int column = 0;
      const auto characters = Cp437FromUtf8(line, column);
      if (!characters) return {{}, where + ":" + std::to_string(column + 1) + ": no PC character"};
      if (characters->size() > static_cast<std::size_t>(ScreenWidth)) {
        return {{}, where + ": longer than " + std::to_string(ScreenWidth) + " columns"};
      }
      if (art.rows.size() == static_cast<std::size_t>(ScreenDepth)) {
        return {{}, where + ": more than " + std::to_string(ScreenDepth) + " rows"};
      }
      art.rows.push_back(*characters);
    }
  }
  art.rows.resize(ScreenDepth);
  return art;
}

}  // namespace crunch
