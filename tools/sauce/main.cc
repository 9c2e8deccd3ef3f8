// sauce: writes, reads and checks the SAUCE trailer at the end of a file.
//   sauce write FILE --date=CCYYMMDD [--title=T] [--author=A] [--group=G]
//               [--data-type=N] [--file-type=N] [--tinfo1=N] ... [--tinfo4=N] [--tflags=N]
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

#include "cli/command_line.h"
#include "tools/files/output_file.h"
#include "tools/sauce/printable.h"
#include "tools/sauce/record.h"
#include "tools/sauce/show.h"
#include "tools/sauce/tag_file.h"

namespace {

constexpr int Refused = 1;

// The write command's options; read and check take none.
constexpr cli::Option Options[] = {
    {"date", "CCYYMMDD", "write: the date of the record (needed)"},
    {"title", "TEXT", "write: the title, up to 35 characters"},
    {"author", "TEXT", "write: the author, up to 20 characters"},
    {"group", "TEXT", "write: the group, up to 20 characters"},
    {"data-type", "N", "write: the DataType number (1 character, 5 binary text)"},
    {"file-type", "N", "write: the FileType number"},
    {"tinfo1", "N", "write: TInfo1 (for character data the width)"},
    {"tinfo2", "N", "write: TInfo2 (for character data the rows)"},
    {"tinfo3", "N", "write: TInfo3"},
    {"tinfo4", "N", "write: TInfo4"},
    {"tflags", "N", "write: the TFlags byte"},
};

const cli::Program Sauce{
    .name = "sauce",
    .synopsis = {"write FILE --date=CCYYMMDD [OPTION]...", "read FILE", "check FILE"},
    .summary = "Writes, reads and checks the SAUCE record at the end of a file.",
    .options = Options,
    .min_operands = 2,
    .max_operands = 2,
};

// One line on standard error; file names and texts from files in it show
// no byte that the terminal would act on.
int Fail(int code, const std::string& message) {
  if (code == cli::UsageError) return cli::Fail(Sauce, sauce::Printable(message));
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

// The fields the write command's options set.
const std::map<std::string, Setter, std::less<>>& FieldSetters() {
  static const std::map<std::string, Setter, std::less<>> setters{
      {"title", Text(&sauce::Record::title)},
      {"author", Text(&sauce::Record::author)},
      {"group", Text(&sauce::Record::group)},
      {"date", Text(&sauce::Record::date)},
      {"data-type", Whole(&sauce::Record::data_type)},
      {"file-type", Whole(&sauce::Record::file_type)},
      {"tinfo1", Whole(&sauce::Record::tinfo1)},
      {"tinfo2", Whole(&sauce::Record::tinfo2)},
      {"tinfo3", Whole(&sauce::Record::tinfo3)},
      {"tinfo4", Whole(&sauce::Record::tinfo4)},
      {"tflags", Whole(&sauce::Record::tflags)},
  };
  return setters;
}

int Write(const std::string& path,
          const std::vector<std::pair<std::string, std::string>>& options) {
  sauce::Record record;
  for (const auto& [name, value] : options) {
    if (!FieldSetters().at(name)(record, value)) {
      return Fail(cli::UsageError,
                  "--" + name + " takes a whole number that fits its field, not " + value);
    }
  }
  if (std::string error = sauce::CheckRecord(record); !error.empty()) {
    return Fail(cli::UsageError, error);
  }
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
  const cli::CommandLine line = cli::Parse(Sauce, argc, argv);
  if (line.exit_status) return *line.exit_status;
  const std::string& command = line.operands[0];
  const std::string& path = line.operands[1];
  if (command == "write") return Write(path, line.options);
  if (command != "read" && command != "check") {
    return Fail(cli::UsageError, "unknown command " + command);
  }
  if (!line.options.empty()) return Fail(cli::UsageError, command + " takes only a file");
  return command == "read" ? Read(path) : Check(path);
}
