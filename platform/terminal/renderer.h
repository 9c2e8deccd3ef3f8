// The frame renderer: turns what the terminal last got into what the PC
// display shows now, in as few bytes as it can. A pure function of the two
// screens and the terminal's capabilities, so it can be tested byte by byte.
#pragma once

#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_state.h"
#include "platform/video.h"

namespace pc {

// The frame the display shows on this terminal: where the renderer does the
// blinking, blink_visible says whether blinking characters are in their
// visible phase; where the character set lacks the full block, it shows as
// a blank in its colour (in reverse video).
Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible);

// The PC's rows a terminal shows: all 25, or on a terminal one row short
// the 24 from top on.
struct Viewport {
  int top = 0;
  int rows = ScreenRows;
};

// The frame as the terminal shows it through the viewport: the viewport's
// rows first, the cursor among them (hidden when it is outside), the rows
// below in the unknown cell. A terminal that is not 80x25 is cleared to the
// unknown cell, so those rows are the same on both sides: never drawn, and
// never part of a scroll.
Frame FrameThrough(const Frame& frame, const Viewport& viewport);

// The bytes that make the terminal show the frame; state becomes the result.
std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps);
// The same into out (its old contents replaced), whose memory a caller
// drawing frame after frame keeps.
void RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                 std::string& out);

// The select graphic rendition sequence that goes from one pen to another
// (from nothing: resets first); empty when they are the same.
std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps);

// The shortest bytes that move the cursor from where state has it.
std::string CursorMove(const TerminalState& state, int row, int column);

// The sequence that shows the cursor in its default shape.
std::string DefaultCursorShape(const TerminalCaps& caps);

}  // namespace pc
