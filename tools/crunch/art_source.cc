#include "tools/crunch/art_source.h"

#include "tools/art/art_source.h"

namespace crunch {

ArtRows ReadArt(const std::vector<std::string>& paths) {
  ArtRows art;
  for (const std::string& path : paths) {
    const art::Source source = art::ReadSource(path);
    if (!source.error.empty()) return {{}, source.error};
    for (const art::SourceLine& line : source.lines) {
      if (art.rows.size() == static_cast<std::size_t>(art::Rows)) {
        return {{}, line.where + ": more than " + std::to_string(art::Rows) + " rows"};
      }
      art::PcRow row = art::ReadPcRow(line);
      if (!row.error.empty()) return {{}, row.error};
      art.rows.push_back(std::move(row.characters));
    }
  }
  art.rows.resize(art::Rows);
  return art;
}

}  // namespace crunch
