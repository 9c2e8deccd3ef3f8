// zolty's output channels: files that print statements write into, through a
// 512-byte buffer that goes to the disk when it is full and at the close.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/fault.h"

namespace console {

// Opens the named file in the current directory for output as the channel
// (1-255): the new file is written beside the old one and takes its place
// when it is complete (at WriteOutChannel or the close); a failure leaves the
// old file as it was. Stops with the matching message when that is refused.
void OpenOutputFile(std::string_view name, int channel);
// Puts the text's bytes into the channel's buffer unchanged; with a line end,
// carriage return and line feed follow.
void PrintToFile(int channel, std::string_view text, bool line_end);
// Writes the channel's buffer to the file now, and the file takes the place
// of the old one: what was printed is on disk under the file's name.
void WriteOutChannel(int channel);
// Writes out and closes every open channel, as the program's end does.
void CloseAllChannels();
// The same at a termination signal: a failing write-out closes its file
// without a report, and the other channels are still closed.
void CloseAllChannelsQuietly();
// A new run starts with no channel open.
void ForgetAllChannels();

// The message a refused file call stops with, from its DOS error number.
ErrorMessage MessageForDosError(std::uint16_t dos_error);

}  // namespace console
