// Any bytes from the terminal, split anywhere and with waits anywhere, give
// well-formed PC input events, and a flush always takes in everything held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

// The parser is not instrumented; checking its strlen over its own key
// table on every byte would cost most of the run.
extern "C" const char* __asan_default_options() {
  return "intercept_strlen=0";
}

namespace {
// Ends a paste the input may have left open, so the next input starts afresh.
constexpr std::string_view PasteEnd = "\x1b[201~";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece lengths.
  const std::uint8_t seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // One decoder for every input (its parser's set-up is the costly part);
  // each input leaves it as it found it: nothing held, no paste open.
  static pc::KeyDecoder decoder;
  static std::vector<pc::InputEvent> events;
  events.clear();
  std::int64_t now_ns = 0;
  std::size_t piece = 1 + seed % 7;
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, piece);
    bytes.remove_prefix(part.size());
    decoder.Feed(part, now_ns, events);
    if (decoder.HeldBytes() > 4096) std::abort();  // held back without end
    now_ns += (seed & 0x80) != 0 ? pc::KeyDecoder::EscTimeoutNs : 1'000'000;
    if (decoder.FlushDeadlineNs() <= now_ns) decoder.Flush(now_ns, events);
    piece = 1 + (piece * 5 + seed) % 13;
  }
  decoder.Flush(now_ns + pc::KeyDecoder::EscTimeoutNs, events);
  if (decoder.HeldBytes() != 0 || decoder.FlushDeadlineNs() != pc::NoDeadline) std::abort();
  std::vector<pc::InputEvent> after_paste;
  decoder.Feed(PasteEnd, now_ns, after_paste);
  decoder.Flush(now_ns + 2 * pc::KeyDecoder::EscTimeoutNs, after_paste);
  for (const pc::InputEvent& event : events) {
    if (event.kind == pc::InputEvent::Kind::Terminate) std::abort();  // keys never end the program
    if (event.kind == pc::InputEvent::Kind::Key && event.keystroke == pc::EmptyKeystroke) {
      std::abort();  // only Ctrl-Break leaves the empty keystroke
    }
  }
  return 0;
}
