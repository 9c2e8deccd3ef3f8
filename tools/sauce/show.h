// The text the reader shows for a trailer: every field of the record, one a line.
#pragma once

#include <string>

#include "tools/sauce/record.h"

namespace sauce {

// Every field of the record, then its comment lines and what stands before it.
std::string ShowTrailer(const Trailer& trailer);

}  // namespace sauce
