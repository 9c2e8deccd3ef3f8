#include "console/errors.h"

namespace console {
namespace {

struct MessageRow {
  ErrorMessage number;
  std::string_view text;
};

constexpr MessageRow Messages[] = {
    {ErrorMessage::IllegalFunctionCall, "Illegal function call"},
    {ErrorMessage::OutOfMemory, "Out of memory"},
    {ErrorMessage::OutOfStringSpace, "Out of string space"},
    {ErrorMessage::DeviceFault, "Device fault"},
    {ErrorMessage::BadFileNameOrNumber, "Bad file name or number"},
    {ErrorMessage::BadFileMode, "Bad file mode"},
    {ErrorMessage::FileAlreadyOpen, "File already open"},
    {ErrorMessage::DeviceIoError, "Device I/O error"},
    {ErrorMessage::DiskFull, "Disk full"},
    {ErrorMessage::TooManyFiles, "Too many files"},
    {ErrorMessage::PermissionDenied, "Permission denied"},
    {ErrorMessage::DiskNotReady, "Disk not ready"},
    {ErrorMessage::DiskMediaError, "Disk-media error"},
    {ErrorMessage::PathFileAccessError, "Path/File access error"},
    {ErrorMessage::PathNotFound, "Path not found"},
};

}  // namespace

std::string_view MessageText(ErrorMessage number) {
  for (const MessageRow& row : Messages) {
    if (row.number == number) return row.text;
  }
  return "Unprintable error";
}

}  // namespace console
