// The form's field editor: one fixed-length field filled in place.
#pragma once

#include <cstdint>
#include <string_view>

#include "appgen/console.h"

namespace appgen {

// Edits one field at a 1-based column and row in colour on black: shows the
// prompt there, echoes typed characters (at most max_length), lets
// Backspace take the last one back and restore the fill character, and
// returns the typed text on Enter. The start text begins the buffer but is
// not drawn.
Text EditField(std::string_view prompt, std::string_view start, std::uint8_t max_length,
               std::uint8_t column, std::uint8_t row, std::uint8_t colour, char fill);

}  // namespace appgen
