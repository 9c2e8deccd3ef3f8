#include "console/channels.h"

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/host.h"

namespace console {
namespace {

constexpr int LastChannel = 255;
constexpr std::size_t BufferBytes = 512;

// A channel is open for output, and no line breaks are ever added to its lines.
struct Channel {
  int number = 0;
  pc::FileHandle handle = 0;
  std::string full_name;
  std::array<std::uint8_t, BufferBytes> buffer{};
  std::size_t fill = 0;
};

std::vector<Channel> channels;
// Closing at a termination signal: a failing write-out closes its file and
// the closing goes on, with nobody left to read a report.
bool closing_quietly = false;
struct QuietFailure {};

struct DosErrorRow {
  std::uint16_t dos_error;
  ErrorMessage message;
};

// How the disk's refusals read to the user; any other refusal is an access error.
constexpr DosErrorRow DosErrorMessages[] = {
    {pc::dos_error::FileNotFound, ErrorMessage::PathNotFound},
    {pc::dos_error::PathNotFound, ErrorMessage::PathNotFound},
    {pc::dos_error::TooManyOpenFiles, ErrorMessage::TooManyFiles},
    {pc::dos_error::AccessDenied, ErrorMessage::PathFileAccessError},
    {pc::dos_error::SharingViolation, ErrorMessage::PermissionDenied},
    {pc::dos_error::LockViolation, ErrorMessage::PermissionDenied},
    {pc::dos_error::WriteProtected, ErrorMessage::PermissionDenied},
    {pc::dos_error::DriveNotReady, ErrorMessage::DiskNotReady},
    {pc::dos_error::UnknownMedia, ErrorMessage::DiskMediaError},
    {pc::dos_error::WriteFault, ErrorMessage::DeviceFault},
};

pc::Dos& Dos() {
  return pc::Current().dos();
}

Channel* Find(int number) {
  for (Channel& channel : channels) {
    if (channel.number == number) return &channel;
  }
  return nullptr;
}

// The name as the disk knows it for the same-file check: in capitals, with
// the backslash as separator and a leading ".\" step left out. Every name
// is in the current directory, so its drive and directory add nothing.
std::string FullFileName(std::string_view name) {
  std::string full;
  for (const char c : name) {
    full += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  while (full.starts_with(".\\")) full.erase(0, 2);
  return full;
}

// Takes the channel out of the table; a file not yet complete is dropped and
// the file it was to replace stays as it was.
void Forget(int number) {
  Channel* channel = Find(number);
  if (channel == nullptr) return;
  Dos().Discard(channel->handle);
  std::erase_if(channels, [number](const Channel& c) { return c.number == number; });
}

// The channel is closed first, then the program stops with the message.
[[noreturn]] void StopWriteOut(int number, ErrorMessage message) {
  Forget(number);
  if (closing_quietly) throw QuietFailure{};
  StopWithError(message, site::WriteOut);
}

// Writes the buffer to the file: a new file beside the old one, so nothing
// of the old contents needs emptying first.
void WriteOut(Channel& channel) {
  if (channel.fill == 0) return;
  std::size_t written = 0;
  const std::uint16_t error =
      Dos().Write(channel.handle, std::span(channel.buffer.data(), channel.fill), written);
  if (error != pc::dos_error::None) StopWriteOut(channel.number, MessageForDosError(error));
  if (written < channel.fill) StopWriteOut(channel.number, ErrorMessage::DiskFull);
  channel.fill = 0;
}

void PutByte(Channel& channel, std::uint8_t byte) {
  if (channel.fill == channel.buffer.size()) WriteOut(channel);
  channel.buffer[channel.fill++] = byte;
}

// The file is complete: it takes the place of the old one.
void Commit(Channel& channel) {
  const std::uint16_t error = Dos().Commit(channel.handle);
  if (error != pc::dos_error::None) StopWriteOut(channel.number, MessageForDosError(error));
}

// Writes the buffer out, leaves the file position at the end and closes the
// file; nothing is added to the file.
void CloseChannel(Channel& channel) {
  WriteOut(channel);
  std::int64_t position = 0;
  Dos().Seek(channel.handle, 0, 2, position);
  Commit(channel);
  Forget(channel.number);
}

}  // namespace

ErrorMessage MessageForDosError(std::uint16_t dos_error) {
  for (const DosErrorRow& row : DosErrorMessages) {
    if (row.dos_error == dos_error) return row.message;
  }
  if (pc::IsDeviceError(dos_error)) return ErrorMessage::DeviceIoError;
  return ErrorMessage::PathFileAccessError;
}

void OpenOutputFile(std::string_view name, int channel) {
  NoteStatement();
  if (channel < 1 || channel > LastChannel) {
    StopWithError(ErrorMessage::BadFileNameOrNumber, site::OpenOutputFile);
  }
  if (Find(channel) != nullptr) StopWithError(ErrorMessage::FileAlreadyOpen, site::OpenOutputFile);
  std::string full_name = FullFileName(name);
  for (const Channel& other : channels) {
    if (other.full_name == full_name)
      StopWithError(ErrorMessage::FileAlreadyOpen, site::OpenOutputFile);
  }
  pc::FileHandle handle = 0;
  // A refusal of the existing file (read-only, a directory, not a file at all)
  // or of its directory comes here; the old contents stay until the write-out.
  const std::uint16_t error = Dos().Create(name, handle);
  if (error != pc::dos_error::None) StopWithError(MessageForDosError(error), site::OpenOutputFile);
  Channel& opened = channels.emplace_back();
  opened.number = channel;
  opened.handle = handle;
  opened.full_name = std::move(full_name);
}

void PrintToFile(int channel, std::string_view text, bool line_end) {
  NoteStatement();
  Channel* target = (channel < 1 || channel > LastChannel) ? nullptr : Find(channel);
  if (target == nullptr) StopWithError(ErrorMessage::BadFileNameOrNumber, site::PrintToFile);
  for (const char c : text) PutByte(*target, static_cast<std::uint8_t>(c));
  if (!line_end) return;
  PutByte(*target, 13);
  PutByte(*target, 10);
}

void WriteOutChannel(int channel) {
  NoteStatement();
  Channel* target = (channel < 1 || channel > LastChannel) ? nullptr : Find(channel);
  if (target == nullptr) StopWithError(ErrorMessage::BadFileNameOrNumber, site::PrintToFile);
  WriteOut(*target);
  Commit(*target);
}

void CloseAllChannels() {
  // A failing write-out stops the program, whose stop closes the rest.
  while (!channels.empty()) CloseChannel(channels.front());
}

void CloseAllChannelsQuietly() {
  closing_quietly = true;
  while (!channels.empty()) {
    try {
      CloseChannel(channels.front());
    } catch (const QuietFailure&) {
    }
  }
  closing_quietly = false;
}

void ForgetAllChannels() {
  channels.clear();
  closing_quietly = false;
}

}  // namespace console
