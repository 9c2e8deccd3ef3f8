// zolty's open output channels: files that print statements write into,
// through a 512-byte buffer that goes to the disk when it is full and at the
// close. Each step gives back the fault that its statement stops with, or
// nothing; a channel whose write-out failed is closed first, its new file
// dropped and the old one left as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/errors.h"

namespace console {

// Opens the named file in the current directory for output as the channel
// (1-255): the new file is written beside the old one and takes its place
// when it is complete (at CommitChannel or the close).
std::optional<Fault> OpenChannel(std::string_view name, int channel);
// Puts the text's bytes into the channel's buffer unchanged; with a line
// end, carriage return and line feed follow.
std::optional<Fault> PutToChannel(int channel, std::string_view text, bool line_end);
// Writes the channel's buffer out now, and the file takes the place of the
// old one: what was printed is on disk under the file's name.
std::optional<Fault> CommitChannel(int channel);
// Writes out and closes every open channel in turn, up to the first that
// fails; the channels after it stay open.
std::optional<Fault> CloseChannels();
// Closes every channel, going on past a failing one, as at a termination
// signal, when nobody is left to read a report.
void CloseChannelsQuietly();
// A new run starts with no channel open.
void ForgetAllChannels();

// The message a refused file call stops with, from its DOS error number.
ErrorMessage MessageForDosError(std::uint16_t dos_error);

}  // namespace console
