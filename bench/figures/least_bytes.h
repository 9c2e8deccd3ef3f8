// A floor under the bytes of a screen change, found by this benchmark's own
// search, to hold the renderer's output against.
#pragma once

#include <cstddef>

#include "platform/frame.h"
#include "platform/terminal/terminal_caps.h"

namespace bench {

// The least of: drawing the screen from a clear terminal, and changing the
// cells that differ where they are.
std::size_t LeastBytes(const pc::Frame& before, const pc::Frame& after,
                       const pc::TerminalCaps& caps);
// Drawing the screen from a clear terminal: cleared in the commonest blank
// (its colour and the clear), then every other cell's glyph in reading
// order, a run of blanks inside a row at most as dear as a cursor move over
// it (4 bytes), the shortest colour change wherever the colour changes, and
// a line change (2 bytes) for each row with something on it.
std::size_t LeastBytesFromClear(const pc::Frame& after, const pc::TerminalCaps& caps);

}  // namespace bench
