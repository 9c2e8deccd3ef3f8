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

// The frame the display shows on this terminal. Where the renderer does the
// blinking, blink_visible says whether blinking characters are in their
// visible phase.
inline Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible) {
  return FrameOf(display, caps.blink == BlinkBy::Renderer, blink_visible);
}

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
