// The picture of the screen that the page puts on its canvas: 720x400
// pixels in the module's memory, as the VGA drew them, into which the page
// has the cells drawn that changed.
#pragma once

#include <cstdint>

namespace pc {

// The first of the 720x400 pixels, row by row from the top left, each as
// the bytes red, green, blue and 255 (the canvas's own order).
const std::uint8_t* PageCanvasPixels();

}  // namespace pc
