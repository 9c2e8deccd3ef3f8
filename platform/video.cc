#include "platform/video.h"

namespace pc {

// The beam's phase advances by one step per read: picture, horizontal
// retrace, picture, horizontal retrace, ... with every eighth retrace a
// vertical one.
std::uint8_t Display::ReadStatus() {
  const std::uint32_t step = status_reads_++;
  if ((step & 1U) == 0) return 0;
  return (step & 0x0FU) == 0x0FU ? StatusRetrace | StatusVerticalRetrace : StatusRetrace;
}

}  // namespace pc
