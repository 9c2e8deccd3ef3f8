// The PC's 8x16 character set, as the VGA's character generator held it:
// 16 bytes a character, one a scan line, bit 7 leftmost. Made at build time
// from the screenshot tool's font, so that the page draws the same pixels.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

extern const std::array<std::uint8_t, 256 * 16> FontGlyphs;

}  // namespace pc
