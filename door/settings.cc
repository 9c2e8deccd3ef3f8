#include "door/settings.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "door/bounded_file.h"
#include "door/mail_address.h"

namespace door {
namespace {

// Far more than every setting with a comment.
constexpr std::size_t SettingsMaxBytes = 65536;

// What a text setting must be; what is wrong with a value, or "".
using TextCheck = std::string (*)(std::string_view value);

std::string AbsolutePath(std::string_view value) {
  return !value.empty() && value.front() == '/' ? "" : "must be an absolute path";
}
std::string AbsolutePathOrEmpty(std::string_view value) {
  return value.empty() ? "" : AbsolutePath(value);
}
std::string AddressOrEmpty(std::string_view value) {
  return value.empty() || IsMailAddress(value) ? "" : "must be a mail address (name@domain)";
}
// A command of words, the first an absolute path: run without a shell.
std::string Command(std::string_view value) {
  if (!AbsolutePath(value).empty()) return "must begin with the command's absolute path";
  for (const char c : value)
    if (c < ' ' || c == 0x7f) return "must be one line of plain words";
  return "";
}
std::string LocaleName(std::string_view value) {
  if (value.empty() || value.size() > 64) return "must be a locale's name, as C.UTF-8";
  for (const char c : value)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '.' || c == '-' || c == '@'))
      return "must be a locale's name, as C.UTF-8";
  return "";
}

struct TextSetting {
  std::string_view name;
  std::string Settings::*member;
  TextCheck check;
};
struct NumberSetting {
  std::string_view name;
  std::int64_t Settings::*member;
  std::int64_t least;
  std::int64_t most;  // far beyond any use, and small enough to count in
};

constexpr std::int64_t YearSeconds = 366 * 24 * 3600;
constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();

constexpr std::array<TextSetting, 8> TextSettings = {{
    {"spool", &Settings::spool, AbsolutePath},
    {"work", &Settings::work, AbsolutePath},
    {"zolty", &Settings::zolty, AbsolutePathOrEmpty},
    {"log", &Settings::log, AbsolutePathOrEmpty},
    {"mail_to", &Settings::mail_to, AddressOrEmpty},
    {"mail_from", &Settings::mail_from, AddressOrEmpty},
    {"sendmail", &Settings::sendmail, Command},
    {"lang", &Settings::lang, LocaleName},
}};
constexpr std::array<NumberSetting, 8> NumberSettings = {{
    {"sessions", &Settings::sessions, 1, 1'000'000},
    {"wall_time_s", &Settings::wall_time_s, 1, YearSeconds},
    {"cpu_time_s", &Settings::cpu_time_s, 1, YearSeconds},
    {"file_size_bytes", &Settings::file_size_bytes, 4096, Unbounded},
    {"processes", &Settings::processes, 0, 1'000'000},
    {"places_per_address", &Settings::places_per_address, 1, 1'000'000},
    {"idle_s", &Settings::idle_s, 1, YearSeconds},
    {"memory_bytes", &Settings::memory_bytes, 16 << 20, Unbounded},
}};

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Sets one setting; what is wrong with it, or "".
std::string Apply(Settings& settings, std::string_view name, std::string_view value) {
  for (const TextSetting& setting : TextSettings) {
    if (setting.name != name) continue;
    if (const std::string problem = setting.check(value); !problem.empty())
      return "'" + std::string(name) + "' " + problem;
    settings.*setting.member = std::string(value);
    return "";
  }
  for (const NumberSetting& setting : NumberSettings) {
    if (setting.name != name) continue;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < setting.least)
      return "'" + std::string(name) + "' must be a whole number of at least " +
             std::to_string(setting.least);
    if (number > setting.most)
      return "'" + std::string(name) + "' must be a whole number of at most " +
             std::to_string(setting.most);
    settings.*setting.member = number;
    return "";
  }
  return "unknown setting '" + std::string(name) + "'";
}

}  // namespace

SettingsRead ParseSettings(const std::string& text, const std::string& origin) {
  SettingsRead read;
  read.file_found = true;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::string_view rest = Trim(line);
    if (rest.empty() || rest.front() == '#') continue;
    const auto equals = rest.find('=');
    std::string problem =
        equals == std::string_view::npos
            ? "expected 'name = value'"
            : Apply(read.settings, Trim(rest.substr(0, equals)), Trim(rest.substr(equals + 1)));
    if (!problem.empty()) {
      read.error = origin + " line " + std::to_string(number) + ": " + problem;
      return read;
    }
  }
  return read;
}

SettingsRead ReadSettings(const std::string& path, bool missing_is_default) {
  const FileRead file = ReadBoundedFile(path, SettingsMaxBytes, true);
  if (!file.error.empty()) {
    SettingsRead read;
    read.file_found = !file.missing;
    if (!missing_is_default || !file.missing) read.error = file.error;
    return read;
  }
  return ParseSettings(file.bytes, path);
}

std::string ZoltyPath(const Settings& settings) {
  if (!settings.zolty.empty()) return settings.zolty;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path bin = error ? std::filesystem::path("/usr/bin") : self.parent_path();
  // Installed, zolty is a game (/usr/games) and the door a tool (/usr/bin).
  const std::filesystem::path beside = bin / "zolty";
  if (std::filesystem::exists(beside, error)) return beside;
  return (bin.parent_path() / "games" / "zolty").string();
}

std::int64_t ProcessLimit(const Settings& settings) {
  return settings.processes > 0 ? settings.processes : 4 * settings.sessions + 16;
}

}  // namespace door
