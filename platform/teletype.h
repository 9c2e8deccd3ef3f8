// The teletype: one character of console output at the hardware cursor, as
// the BIOS writes DOS's console output and as tormex writes its text.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/speaker.h"
#include "platform/video.h"

namespace pc {

// 7 rings the bell, 8 moves left (not past column 1), 10 moves down and on
// the last row scrolls the whole screen up, 13 goes to column 1; every other
// code is stored at the cursor, which moves on, past column 80 to the next
// row. With an attribute, the character takes it and a scroll blanks the new
// bottom row in it; without, the character keeps the cell's attribute and
// the new bottom row takes the attribute of the cell under the cursor.
void Teletype(Display& display, Speaker& speaker, std::uint8_t character,
              std::optional<std::uint8_t> attribute = std::nullopt);

}  // namespace pc
