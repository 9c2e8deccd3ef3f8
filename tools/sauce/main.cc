// sauce: writes, reads and checks the SAUCE trailer at the end of a file.
//   sauce write FILE --date CCYYMMDD [--title T] [--author A] [--group G]
//               [--data-type N] [--file-type N] [--tinfo1 N] ... [--tinfo4 N] [--tflags N]
//   sauce read FILE
//   sauce check FILE
// Exit code 0 when done, 1 when the file is refused, 2 for a wrong command line.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/files/output_file.h"
#include "tools/sauce/printable.h"
#include "tools/sauce/record.h"
#include "tools/sauce/show.h"
#include "tools/sauce/tag_file.h"

namespace {

constexpr int Refused = 1;
constexpr int Usage = 2;

constexpr const char* UsageText =
    "usage: sauce write FILE --date CCYYMMDD [--title T] [--author A] [--group G]\n"
    "                   [--data-type N] [--file-type N] [--tinfo1 N] [--tinfo2 N]\n"
    "                   [--tinfo3 N] [--tinfo4 N] [--tflags N]\n"
    "       sauce read FILE\n"
    "       sauce check FILE\n";

// One line on standard error; file names and texts from files in it show
// no byte that the terminal would act on.
int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "sauce: %s\n", sauce::Printable(message).c_str());
  return code;
}

// A whole number no larger than limit, or nothing.
bool ParseNumber(const std::string& text, unsigned limit, unsigned& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= limit;
}

using Setter = std::function<bool(sauce::Record&, const std::string&)>;

Setter Text(std::string sauce::Record::*member) {
  return [member](sauce::Record& record, const std::string& value) {
    record.*member = value;
    return true;
  };
}

template <typename Number>
Setter Whole(Number sauce::Record::*member) {
  return [member](sauce::Record& record, const std::string& value) {
    unsigned number = 0;
    if (!ParseNumber(value, static_cast<unsigned>(static_cast<Number>(-1)), number)) return false;
    record.*member = static_cast<Number>(number);
    return true;
  };
}

// The write command's options and the fields they set.
const std::map<std::string, Setter>& WriteOptions() {
  static const std::map<std::string, Setter> options{
      {"--title", Text(&sauce::Record::title)},
      {"--author", Text(&sauce::Record::author)},
      {"--group", Text(&sauce::Record::group)},
      {"--date", Text(&sauce::Record::date)},
      {"--data-type", Whole(&sauce::Record::data_type)},
      {"--file-type", Whole(&sauce::Record::file_type)},
      {"--tinfo1", Whole(&sauce::Record::tinfo1)},
      {"--tinfo2", Whole(&sauce::Record::tinfo2)},
      {"--tinfo3", Whole(&sauce::Record::tinfo3)},
      {"--tinfo4", Whole(&sauce::Record::tinfo4)},
      {"--tflags", Whole(&sauce::Record::tflags)},
  };
  return options;
}

int Write(const std::string& path, const std::vector<std::string>& options) {
  sauce::Record record;
  for (std::size_t i = 0; i < options.size(); i += 2) {
    auto option = WriteOptions().find(options[i]);
    if (option == WriteOptions().end()) return Fail(Usage, "unknown option " + options[i]);
    if (i + 1 >= options.size()) return Fail(Usage, options[i] + " needs a value");
    if (!option->second(record, options[i + 1])) {
      return Fail(Usage,
                  options[i] + " takes a whole number that fits its field, not " + options[i + 1]);
    }
  }
  if (std::string error = sauce::CheckRecord(record); !error.empty()) return Fail(Usage, error);
  if (std::string error = sauce::TagFile(path, record); !error.empty()) return Fail(Refused, error);
  return 0;
}

// The trailer of a file, or the reason it has none (already reported).
std::optional<sauce::Trailer> ReadTrailer(const std::string& path) {
  sauce::Decoded decoded = sauce::ReadTrailer(path);
  if (!decoded.trailer) Fail(Refused, decoded.error);
  return decoded.trailer;
}

int Read(const std::string& path) {
  std::optional<sauce::Trailer> trailer = ReadTrailer(path);
  if (!trailer) return Refused;
  std::fputs(sauce::ShowTrailer(*trailer).c_str(), stdout);
  return 0;
}

int Check(const std::string& path) {
  std::optional<sauce::Trailer> trailer = ReadTrailer(path);
  if (!trailer) return Refused;
  std::vector<std::string> problems = sauce::CheckTrailer(*trailer);
  for (const std::string& problem : problems) Fail(Refused, path + ": " + problem);
  if (!problems.empty()) return Refused;
  std::printf("%s: SAUCE record sound, FileSize %u\n", sauce::Printable(path).c_str(),
              trailer->record.file_size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // what the terminal can print
  tools::ReportFileSizeLimitAsError();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() < 2)
    return Fail(Usage, std::string("a command and a file are needed\n") + UsageText);
  const std::string& command = arguments[0];
  const std::string& path = arguments[1];
  std::vector<std::string> options(arguments.begin() + 2, arguments.end());
  if (command == "write") return Write(path, options);
  if (!options.empty()) return Fail(Usage, command + " takes only a file\n" + UsageText);
  if (command == "read") return Read(path);
  if (command == "check") return Check(path);
  return Fail(Usage, "unknown command " + command + "\n" + UsageText);
}
