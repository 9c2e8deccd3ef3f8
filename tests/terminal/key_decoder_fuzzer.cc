// Any bytes from the terminal, split anywhere and with waits anywhere, give
// well-formed PC input events, and a flush always takes in everything held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz_default_flags.h"

// The parser is not instrumented; checking its strlen over its own key
// table on every byte would cost most of the run.
extern "C" const char* __asan_default_options() {
  return "intercept_strlen=0";
}

namespace {

// The harness's own branches say nothing of the decoder's: they get no
// coverage, so that libFuzzer counts only the decoder's.
#define HARNESS __attribute__((no_sanitize("coverage")))

// Bytes are held back as the start of a longer sequence within the Esc wait, never longer.
HARNESS void CheckHeldWithinTheWait(const pc::KeyDecoder& decoder, std::int64_t now_ns) {
  const std::int64_t deadline = decoder.FlushDeadlineNs();
  if (deadline != pc::NoDeadline && deadline > now_ns + pc::KeyDecoder::EscTimeoutNs) std::abort();
}

}  // namespace

// Inputs of up to 256 bytes: dozens of sequences, split anywhere, with a
// paste among them; a longer input only repeats what shorter ones try.
// (A paste of any length is the decoder tests' own.)
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultFlags(argc, argv, {"-max_len=256"});
  return 0;
}

// The input after its first byte, in the pieces and at the moments the
// first byte chooses, into a decoder of its own.
extern "C" HARNESS int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pc::KeyDecoder decoder;
  std::vector<pc::InputEvent> events;
  std::int64_t now_ns = 0;
  std::size_t piece = 1 + seed % 7;
  while (!bytes.empty()) {
    const std::string_view part(bytes.data(), piece < bytes.size() ? piece : bytes.size());
    bytes.remove_prefix(part.size());
    decoder.Feed(part, now_ns, events);
    CheckHeldWithinTheWait(decoder, now_ns);
    now_ns += (seed & 0x80) != 0 ? pc::KeyDecoder::EscTimeoutNs : 1'000'000;
    if (decoder.FlushDeadlineNs() <= now_ns) decoder.Flush(now_ns, events);
    piece = 1 + (piece * 5 + seed) % 13;
  }
  decoder.Flush(now_ns + pc::KeyDecoder::EscTimeoutNs, events);
  if (decoder.FlushDeadlineNs() != pc::NoDeadline) std::abort();  // the flush took everything in
  for (const pc::InputEvent& event : events) {
    if (event.kind == pc::InputEvent::Kind::Terminate) std::abort();  // keys never end the program
    if (event.kind == pc::InputEvent::Kind::Key && event.keystroke == pc::EmptyKeystroke) {
      std::abort();  // only Ctrl-Break leaves the empty keystroke
    }
  }
  return 0;
}
