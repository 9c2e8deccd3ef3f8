// The escape sequences the renderer sends: numbers, colours, cursor moves
// and pen changes, each in the fewest bytes the terminal understands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace pc::render {

// A number in decimal, appended to out.
void AppendNumber(std::string& out, int value);

// The length of a control sequence with one number: ESC [ digits final.
std::size_t CsiBytes(int value);

// A control sequence with one number: ESC [ value final.
std::string Csi(int value, char final);

// The select graphic rendition parameters of a colour (0-15 in front, 0-7
// behind) at the terminal's colour depth, appended to out.
void AppendColour(std::string& out, bool background, int colour, const TerminalCaps& caps);

// The shortest bytes that move the cursor from a place (-1: unknown).
std::string MoveSequence(int from_row, int from_column, int row, int column);

// The select graphic rendition sequence that goes from one pen to another,
// appended to out.
void AppendPenChange(std::string& bytes, std::optional<Pen> from, Pen to, const TerminalCaps& caps);

// The sequence that gives the cursor a shape.
std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps);

}  // namespace pc::render
