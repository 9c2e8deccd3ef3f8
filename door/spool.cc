#include "door/spool.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "door/bounded_file.h"
#include "door/request_check.h"

namespace door {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view RequestSuffix = ".req";
constexpr std::string_view InfoSuffix = ".info";
constexpr int NameTries = 8;

std::string ErrnoText() {
  return std::strerror(errno);
}

std::string Path(const std::string& spool, std::string_view folder, std::string_view file) {
  return spool + "/" + std::string(folder) + "/" + std::string(file);
}

std::string UtcText(const timeval& now, const char* format) {
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char text[64];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

// Writes a file that must not exist yet, whole and synced; what failed, or "".
std::string WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) return path + ": " + ErrnoText();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      const std::string error = path + ": " + ErrnoText();
      close(fd);
      unlink(path.c_str());
      return error;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    const std::string error = path + ": " + ErrnoText();
    unlink(path.c_str());
    return error;
  }
  return "";
}

// Renames without ever replacing: a file already there gives EEXIST. Where
// the file system cannot rename so, a hard link and an unlink do the same.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  unlink(from.c_str());
  return 0;
}

void SyncFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A side file holds a few short lines.
constexpr std::size_t InfoMaxBytes = 4096;

std::string InfoField(const std::string& info, std::string_view field) {
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with(field) && line.compare(field.size(), 2, ": ") == 0)
      return line.substr(field.size() + 2);
  return "";
}

}  // namespace

std::string NewRequestName() {
  timeval now{};
  gettimeofday(&now, nullptr);
  unsigned char random[4] = {};
  if (getrandom(random, sizeof random, 0) != sizeof random) {
    const auto mix = static_cast<unsigned>(now.tv_usec) ^ static_cast<unsigned>(getpid()) << 8;
    std::memcpy(random, &mix, sizeof random);
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, ".%06ldZ-%02x%02x%02x%02x", static_cast<long>(now.tv_usec),
                random[0], random[1], random[2], random[3]);
  return UtcText(now, "%Y%m%dT%H%M%S") + tail;
}

bool IsRequestName(std::string_view name) {
  // 20261222T185903.482113Z-3fa9c21b
  constexpr std::string_view Form = "ddddddddTdddddd.ddddddZ-xxxxxxxx";
  if (name.size() != Form.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const char want = Form[i];
    const bool fits = want == 'd'   ? (c >= '0' && c <= '9')
                      : want == 'x' ? ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                                    : c == want;
    if (!fits) return false;
  }
  return true;
}

std::string MakeSpoolFolders(const std::string& spool) {
  for (std::string_view folder : {SpoolTmp, SpoolNew, SpoolDone}) {
    const std::string path = spool + "/" + std::string(folder);
    if (mkdir(path.c_str(), 02770) != 0 && errno != EEXIST) return path + ": " + ErrnoText();
  }
  return "";
}

Delivery DeliverRequest(const std::string& spool, std::string_view request, std::string_view peer,
                        std::string (*new_name)()) {
  Delivery delivery;
  for (int attempt = 0; attempt < NameTries; ++attempt) {
    const std::string name = new_name();
    timeval now{};
    gettimeofday(&now, nullptr);
    const std::string info =
        "time: " + UtcText(now, "%Y-%m-%dT%H:%M:%SZ") + "\npeer: " + std::string(peer) + "\n";
    const std::string tmp_info = Path(spool, SpoolTmp, name + std::string(InfoSuffix));
    const std::string tmp_request = Path(spool, SpoolTmp, name + std::string(RequestSuffix));
    const std::string new_info = Path(spool, SpoolNew, name + std::string(InfoSuffix));
    const std::string new_request = Path(spool, SpoolNew, name + std::string(RequestSuffix));
    if (delivery.error = WriteNewFile(tmp_info, info); !delivery.error.empty()) return delivery;
    if (delivery.error = WriteNewFile(tmp_request, request); !delivery.error.empty()) {
      unlink(tmp_info.c_str());
      return delivery;
    }
    // The side file goes first, so that a request in new/ always has one.
    if (RenameNoReplace(tmp_info, new_info) != 0) {
      const int failure = errno;
      unlink(tmp_info.c_str());
      unlink(tmp_request.c_str());
      if (failure == EEXIST) continue;
      delivery.error = new_info + ": " + std::strerror(failure);
      return delivery;
    }
    if (RenameNoReplace(tmp_request, new_request) != 0) {
      const int failure = errno;
      unlink(new_info.c_str());
      unlink(tmp_request.c_str());
      if (failure == EEXIST) continue;
      delivery.error = new_request + ": " + std::strerror(failure);
      return delivery;
    }
    SyncFolder(spool + "/" + std::string(SpoolNew));
    delivery.name = name;
    return delivery;
  }
  delivery.error = "no free name in " + std::to_string(NameTries) + " tries";
  return delivery;
}

void RemoveStaleTmp(const std::string& spool) {
  std::error_code error;
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::directory_iterator(spool + "/" + std::string(SpoolTmp), error)) {
    std::error_code ignored;
    if (entry.last_write_time(ignored) < hour_ago) fs::remove(entry.path(), ignored);
  }
}

std::vector<std::string> MatchRequests(const std::string& spool, std::string_view folder,
                                       std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(spool + "/" + std::string(folder), error)) {
    const std::string file = entry.path().filename().string();
    if (!file.ends_with(RequestSuffix)) continue;
    // A link, a pipe or a device under a request's name is none.
    std::error_code ignored;
    if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
    const std::string name = file.substr(0, file.size() - RequestSuffix.size());
    if (IsRequestName(name) && name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.rbegin(), names.rend());
  return names;
}

std::vector<SpooledRequest> ListRequests(const std::string& spool, std::string_view folder) {
  std::vector<SpooledRequest> requests;
  for (const std::string& name : MatchRequests(spool, folder, "")) {
    const FileRead info =
        ReadBoundedFile(Path(spool, folder, name + std::string(InfoSuffix)), InfoMaxBytes);
    const FileRead request =
        ReadBoundedFile(Path(spool, folder, name + std::string(RequestSuffix)), RequestMaxBytes);
    requests.push_back({name, InfoField(info.bytes, "time"), InfoField(info.bytes, "peer"),
                        request.bytes, request.error});
  }
  return requests;
}

std::string NoteMailed(const std::string& spool, std::string_view folder, const std::string& name,
                       bool mailed) {
  if (!IsRequestName(name)) return "'" + name + "' is not a request's name";
  const std::string path = Path(spool, folder, name + std::string(InfoSuffix));
  const FileRead info = ReadBoundedFile(path, InfoMaxBytes);
  if (!info.error.empty()) return info.error;
  std::string text;
  std::istringstream lines(info.bytes);
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("mailed: ")) text += line + "\n";
  text += mailed ? "mailed: yes\n" : "mailed: no\n";
  // Written whole beside it, then put in its place.
  const std::string beside = Path(spool, SpoolTmp, name + ".mailed" + std::string(InfoSuffix));
  unlink(beside.c_str());
  if (std::string error = WriteNewFile(beside, text); !error.empty()) return error;
  if (rename(beside.c_str(), path.c_str()) != 0) {
    const std::string error = path + ": " + ErrnoText();
    unlink(beside.c_str());
    return error;
  }
  return "";
}

std::string MarkDone(const std::string& spool, const std::string& name) {
  if (!IsRequestName(name)) return "'" + name + "' is not a request's name";
  const std::string from = Path(spool, SpoolNew, name + std::string(RequestSuffix));
  if (!IsRegularFile(from)) return from + ": not a regular file";
  if (RenameNoReplace(from, Path(spool, SpoolDone, name + std::string(RequestSuffix))) != 0)
    return from + ": " + ErrnoText();
  const std::string info = Path(spool, SpoolNew, name + std::string(InfoSuffix));
  if (IsRegularFile(info))
    RenameNoReplace(info, Path(spool, SpoolDone, name + std::string(InfoSuffix)));
  return "";
}

}  // namespace door
