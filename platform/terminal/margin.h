// The part of a terminal window beyond the PC's 80x25 screen: black, as the
// PC's border was, while a program runs; the terminal's own background again
// when the terminal is handed back.
#pragma once

#include <string>

#include "platform/terminal/terminal_caps.h"

namespace pc {

// The bytes that paint the margin black; they end with the pen reset and
// the cursor at the top left. Nothing for a terminal of 80x25.
std::string PaintMargin(const TerminalCaps& caps);

// The bytes that paint black the margin right of the rows first_row to
// last_row (from 0), as after a scroll brought them in; they end with the pen
// reset and the cursor in the margin. Nothing for a terminal 80 columns wide.
std::string PaintMarginRows(const TerminalCaps& caps, int first_row, int last_row);

// The bytes that give the margin back the terminal's default background;
// they end with the pen reset and the cursor somewhere in the margin.
std::string ClearMargin(const TerminalCaps& caps);

}  // namespace pc
