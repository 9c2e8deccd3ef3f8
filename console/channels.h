// zolty's file statements: the output file opened as a channel, lines
// printed into it, and its write-out; a refused step stops the program with
// its message.
#pragma once

#include <string_view>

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
// Writes out and closes every open channel, as the program's end does; a
// failing write-out stops the program, whose stop closes the rest.
void CloseAllChannels();

}  // namespace console
