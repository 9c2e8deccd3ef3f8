// A zolty screen's art: the rows of one or more art sources, whose lines
// follow one another; rows after the last line are empty.
#pragma once

#include <string>
#include <vector>

namespace crunch {

// The 25 rows of PC characters of a screen made of these files, or an error
// message naming the file, line and column at fault.
struct ArtRows {
  std::vector<std::string> rows;
  std::string error;
};
ArtRows ReadArt(const std::vector<std::string>& paths);

}  // namespace crunch
