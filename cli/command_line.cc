#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

#include "cli/parse_into.h"

namespace cli {
namespace {

// getopt_long's codes for the long options: past every character.
constexpr int FirstLongCode = 256;

const Option HelpOption{"help", "", "show this help and exit"};
const Option VersionOption{"version", "", "show the version and exit"};

// The program's options followed by --help and --version.
std::vector<Option> AllOptions(const Program& program) {
  std::vector<Option> all(program.options.begin(), program.options.end());
  all.push_back(HelpOption);
  all.push_back(VersionOption);
  return all;
}

std::string OptionColumn(const Option& option) {
  std::string column =
      option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
  column += "--";
  column += option.name;
  if (!option.argument.empty()) {
    column += '=';
    column += option.argument;
  }
  return column;
}

// The long names that the word (without its "--" and any "=argument")
// abbreviates, as getopt_long accepts them.
std::size_t CountMatches(const std::vector<Option>& all, std::string_view word) {
  for (const Option& option : all) {
    if (option.name == word) return 1;
  }
  return static_cast<std::size_t>(std::count_if(
      all.begin(), all.end(), [&](const Option& option) { return option.name.starts_with(word); }));
}

std::string LongWord(std::string_view argument) {
  std::string_view word = argument.substr(2);
  return std::string(word.substr(0, word.find('=')));
}

}  // namespace

std::string FailText(const Program& program, std::string_view message) {
  std::string text(program.name);
  text += ": ";
  text += message;
  text += "\nTry '";
  text += program.name;
  text += " --help'.\n";
  return text;
}

namespace {

// The programs print through stdio, not the standard streams, so that a
// program that never prints starts without setting up the streams' locale.
void Print(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;  // a plain start prints nothing
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

std::string_view Version() {
  return CLI_VERSION;
}

bool CommandLine::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& option) { return option.first == name; });
}

std::string CommandLine::Value(std::string_view name, std::string_view fallback) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::string(fallback);
}

std::string UsageText(const Program& program) {
  std::string text;
  for (std::size_t line = 0; line < std::max<std::size_t>(program.synopsis.size(), 1); ++line) {
    text += line == 0 ? "Usage: " : "   or: ";
    text += program.name;
    if (line < program.synopsis.size() && !program.synopsis[line].empty()) {
      text += ' ';
      text += program.synopsis[line];
    }
    text += '\n';
  }
  text += program.summary;
  text += "\n\nOptions:\n";
  const std::vector<Option> all = AllOptions(program);
  std::size_t width = 0;
  for (const Option& option : all) width = std::max(width, OptionColumn(option).size());
  for (const Option& option : all) {
    const std::string column = OptionColumn(option);
    text += "  " + column + std::string(width - column.size() + 2, ' ');
    text += option.help;
    text += '\n';
  }
  if (!program.notes.empty()) {
    text += '\n';
    text += program.notes;
  }
  return text;
}

int Fail(const Program& program, std::string_view message) {
  Print(stderr, FailText(program, message));
  return UsageError;
}

CommandLine Parse(const Program& program, int argc, char* const argv[]) {
  std::string out, err;
  CommandLine line = ParseInto(program, argc, argv, out, err);
  Print(stdout, out);
  Print(stderr, err);
  return line;
}

CommandLine ParseInto(const Program& program, int argc, char* const argv[], std::string& out,
                      std::string& err) {
  const std::vector<Option> all = AllOptions(program);
  std::vector<std::string> names;
  names.reserve(all.size());
  std::vector<option> long_options;
  std::string short_options = ":";  // a missing argument comes back as ':'
  for (std::size_t index = 0; index < all.size(); ++index) {
    names.emplace_back(all[index].name);
    const bool takes_argument = !all[index].argument.empty();
    if (all[index].short_name != 0) {
      short_options += all[index].short_name;
      if (takes_argument) short_options += ':';
    }
  }
  for (std::size_t index = 0; index < all.size(); ++index) {
    long_options.push_back({names[index].c_str(),
                            all[index].argument.empty() ? no_argument : required_argument, nullptr,
                            FirstLongCode + static_cast<int>(index)});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  // The option for a code from getopt_long: a long code or a short name.
  auto option_of = [&](int code) -> const Option* {
    if (code >= FirstLongCode) return &all[static_cast<std::size_t>(code - FirstLongCode)];
    for (const Option& option : all) {
      if (option.short_name != 0 && option.short_name == code) return &option;
    }
    return nullptr;
  };

  CommandLine line;
  auto fail = [&](const std::string& message) {
    err += FailText(program, message);
    line.exit_status = UsageError;
    return line;
  };
  optind = 0;  // glibc starts afresh, permutation included
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
    if (code == -1) break;
    const std::string word = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    if (code == ':') {
      const Option* option = option_of(optopt);
      return fail("option '--" + std::string(option != nullptr ? option->name : "") +
                  "' requires an argument");
    }
    if (code == '?') {
      if (optopt >= FirstLongCode) {
        return fail("option '--" + std::string(option_of(optopt)->name) +
                    "' doesn't allow an argument");
      }
      if (optopt != 0) return fail(std::string("invalid option -- '") + char(optopt) + "'");
      if (word.starts_with("--") && CountMatches(all, LongWord(word)) > 1) {
        return fail("option '--" + LongWord(word) + "' is ambiguous");
      }
      return fail("unrecognized option '" + word + "'");
    }
    const Option* option = option_of(code);
    if (option == nullptr) return fail("unrecognized option '" + word + "'");
    if (option->name == HelpOption.name) {
      out += UsageText(program);
      line.exit_status = 0;
      return line;
    }
    if (option->name == VersionOption.name) {
      out += std::string(program.name) + ' ' + std::string(Version()) + '\n';
      line.exit_status = 0;
      return line;
    }
    line.options.emplace_back(std::string(option->name), optarg != nullptr ? optarg : "");
  }
  for (int index = optind; index < argc; ++index) line.operands.emplace_back(argv[index]);
  if (line.operands.size() > program.max_operands) {
    return fail("extra operand '" + line.operands[program.max_operands] + "'");
  }
  if (line.operands.size() < program.min_operands) {
    return fail(line.operands.empty() ? "missing operand"
                                      : "missing operand after '" + line.operands.back() + "'");
  }
  return line;
}

}  // namespace cli
