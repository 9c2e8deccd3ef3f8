/*
 * Runs channel-table steps as program statements: a returned fault goes to StopWithError with its
 * message and location. Opening, printing and writing out first end a run of empty key polls;
 * CloseAllChannels leaves that count alone.
 */
#include "console/channels.h"

#include <optional>

#include "console/channel_table.h"
#include "console/console_state.h"
#include "console/fault.h"

namespace console {
namespace {

void StopOnFault(const std::optional<Fault>& fault) {
  if (fault) StopWithError(fault->message, fault->location);
}

}  // namespace

void OpenOutputFile(std::string_view name, int channel) {
  NoteStatement();
  StopOnFault(OpenChannel(name, channel));
}

void PrintToFile(int channel, std::string_view text, bool line_end) {
  NoteStatement();
  StopOnFault(PutToChannel(channel, text, line_end));
}

void WriteOutChannel(int channel) {
  NoteStatement();
  StopOnFault(CommitChannel(channel));
}

void CloseAllChannels() {
  StopOnFault(CloseChannels());
}

}  // namespace console
