#include "console/channel_table.h"

#include <array>
#include <span>
#include <string>
#include <vector>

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
  if (number < 1 || number > LastChannel) return nullptr;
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

// The channel is closed first, then its statement stops with the message.
Fault FailWriteOut(int number, ErrorMessage message) {
  Forget(number);
  return {message, site::WriteOut};
}

std::optional<Fault> WriteOut(Channel& channel) {
  if (channel.fill == 0) return std::nullopt;
  std::size_t written = 0;
  const std::uint16_t error =
      Dos().Write(channel.handle, std::span(channel.buffer.data(), channel.fill), written);
  if (error != pc::dos_error::None) return FailWriteOut(channel.number, MessageForDosError(error));
  if (written < channel.fill) return FailWriteOut(channel.number, ErrorMessage::DiskFull);
  channel.fill = 0;
  return std::nullopt;
}

std::optional<Fault> PutByte(Channel& channel, std::uint8_t byte) {
  if (channel.fill == channel.buffer.size()) {
    if (std::optional<Fault> fault = WriteOut(channel)) return fault;
  }
  channel.buffer[channel.fill++] = byte;
  return std::nullopt;
}

// The file is complete: it takes the place of the old one.
std::optional<Fault> Commit(Channel& channel) {
  const std::uint16_t error = Dos().Commit(channel.handle);
  if (error != pc::dos_error::None) return FailWriteOut(channel.number, MessageForDosError(error));
  return std::nullopt;
}

// Writes the buffer out, leaves the file position at the end and closes the
// file; nothing is added to the file.
std::optional<Fault> CloseChannel(Channel& channel) {
  if (std::optional<Fault> fault = WriteOut(channel)) return fault;
  std::int64_t position = 0;
  Dos().Seek(channel.handle, 0, 2, position);
  if (std::optional<Fault> fault = Commit(channel)) return fault;
  Forget(channel.number);
  return std::nullopt;
}

}  // namespace

ErrorMessage MessageForDosError(std::uint16_t dos_error) {
  for (const DosErrorRow& row : DosErrorMessages) {
    if (row.dos_error == dos_error) return row.message;
  }
  if (pc::IsDeviceError(dos_error)) return ErrorMessage::DeviceIoError;
  return ErrorMessage::PathFileAccessError;
}

std::optional<Fault> OpenChannel(std::string_view name, int channel) {
  const auto refused = [](ErrorMessage message) { return Fault{message, site::OpenOutputFile}; };
  if (channel < 1 || channel > LastChannel) return refused(ErrorMessage::BadFileNameOrNumber);
  if (Find(channel) != nullptr) return refused(ErrorMessage::FileAlreadyOpen);
  std::string full_name = FullFileName(name);
  for (const Channel& other : channels) {
    if (other.full_name == full_name) return refused(ErrorMessage::FileAlreadyOpen);
  }
  pc::FileHandle handle = 0;
  // A refusal of the existing file (read-only, a directory, not a file at all)
  // or of its directory comes here; the old contents stay until the write-out.
  const std::uint16_t error = Dos().Create(name, handle);
  if (error != pc::dos_error::None) return refused(MessageForDosError(error));
  Channel& opened = channels.emplace_back();
  opened.number = channel;
  opened.handle = handle;
  opened.full_name = std::move(full_name);
  return std::nullopt;
}

std::optional<Fault> PutToChannel(int channel, std::string_view text, bool line_end) {
  Channel* target = Find(channel);
  if (target == nullptr) return Fault{ErrorMessage::BadFileNameOrNumber, site::PrintToFile};
  for (const char c : text) {
    if (std::optional<Fault> fault = PutByte(*target, static_cast<std::uint8_t>(c))) return fault;
  }
  if (!line_end) return std::nullopt;
  if (std::optional<Fault> fault = PutByte(*target, 13)) return fault;
  return PutByte(*target, 10);
}

std::optional<Fault> CommitChannel(int channel) {
  Channel* target = Find(channel);
  if (target == nullptr) return Fault{ErrorMessage::BadFileNameOrNumber, site::PrintToFile};
  if (std::optional<Fault> fault = WriteOut(*target)) return fault;
  return Commit(*target);
}

std::optional<Fault> CloseChannels() {
  while (!channels.empty()) {
    if (std::optional<Fault> fault = CloseChannel(channels.front())) return fault;
  }
  return std::nullopt;
}

void CloseChannelsQuietly() {
  // A failing channel is out of the table once its fault is known.
  while (!channels.empty()) CloseChannel(channels.front());
}

void ForgetAllChannels() {
  channels.clear();
}

}  // namespace console
