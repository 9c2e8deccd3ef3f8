// zolty's output channels: files that print statements write into.
#pragma once

namespace console {

// Writes out and closes every open channel, as the program's end does.
void CloseAllChannels();

}  // namespace console
