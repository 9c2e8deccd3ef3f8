// The facts of the PC that the page draws and sounds by, handed to it when
// a program starts, so that the page keeps no copy of its own: where the
// picture of the screen is (page_canvas.h), the character set's Unicode
// forms, the palette, each attribute's look in either mode, the blink, the
// cursor's scan lines and the bell.
#pragma once

namespace pc {

// Tells the page the facts; it calls the page's pcStart.
void StartPage();

}  // namespace pc
