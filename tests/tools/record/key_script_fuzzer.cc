// Any text as a key script is either a script whose moments never go back
// and stay within a day, or an error on a line of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/record/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const record::ParsedScript parsed = record::ParseKeyScript(text);
  if (const auto* error = std::get_if<record::ScriptError>(&parsed)) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    if (error->line < 1 || static_cast<std::size_t>(error->line) > lines + 1) std::abort();
    if (error->message.empty()) std::abort();
    return 0;
  }
  const record::KeyScript& script = std::get<record::KeyScript>(parsed);
  constexpr std::int64_t Day = 86'400LL * 1'000'000'000LL;
  std::int64_t last_ns = 0;
  for (const record::ScriptStep& step : script.steps) {
    if (step.time_ns < last_ns || step.time_ns > Day) std::abort();
    if (step.kind == record::ScriptStep::Kind::Type && step.text.empty()) std::abort();
    last_ns = step.time_ns;
  }
  if (script.end_ns < last_ns) std::abort();
  return 0;
}
