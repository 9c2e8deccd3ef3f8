// Any bytes from the terminal, split anywhere and with waits anywhere, give
// well-formed PC input events, and a flush always takes in everything held.
// Now and then the same input also goes through a decoder that asks the
// parser afresh for every token: the answers it keeps must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/termpaint_library.h"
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

// Ends a paste the input may have left open, so the next input starts afresh.
constexpr std::string_view PasteEnd = "\x1b[201~";

// One input in every this many also goes through the reference decoder
// (the first of a run always does, so a single input given again is checked).
constexpr unsigned ReferenceEvery = 512;

// The input after its first byte, in the pieces and at the moments the first
// byte chooses; checks what the decoder holds and leaves it as it found it:
// nothing held, no paste open.
HARNESS void Decode(pc::KeyDecoder& decoder, std::uint8_t seed, std::string_view bytes,
                    std::vector<pc::InputEvent>& events, std::vector<pc::InputEvent>& after_paste) {
  events.clear();
  std::int64_t now_ns = 0;
  std::size_t piece = 1 + seed % 7;
  while (!bytes.empty()) {
    const std::string_view part(bytes.data(), piece < bytes.size() ? piece : bytes.size());
    bytes.remove_prefix(part.size());
    decoder.Feed(part, now_ns, events);
    // Bytes held back are taken as they are within the Esc wait, never later.
    if (decoder.HeldBytes() > 0 &&
        decoder.FlushDeadlineNs() > now_ns + pc::KeyDecoder::EscTimeoutNs)
      std::abort();
    now_ns += (seed & 0x80) != 0 ? pc::KeyDecoder::EscTimeoutNs : 1'000'000;
    if (decoder.FlushDeadlineNs() <= now_ns) decoder.Flush(now_ns, events);
    piece = 1 + (piece * 5 + seed) % 13;
  }
  decoder.Flush(now_ns + pc::KeyDecoder::EscTimeoutNs, events);
  if (decoder.HeldBytes() != 0 || decoder.FlushDeadlineNs() != pc::NoDeadline) std::abort();
  after_paste.clear();
  decoder.Feed(PasteEnd, now_ns, after_paste);
  decoder.Flush(now_ns + 2 * pc::KeyDecoder::EscTimeoutNs, after_paste);
  for (const pc::InputEvent& event : events) {
    if (event.kind == pc::InputEvent::Kind::Terminate) std::abort();  // keys never end the program
    if (event.kind == pc::InputEvent::Kind::Key && event.keystroke == pc::EmptyKeystroke) {
      std::abort();  // only Ctrl-Break leaves the empty keystroke
    }
  }
}

HARNESS bool Same(const std::vector<pc::InputEvent>& a, const std::vector<pc::InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].keystroke != b[i].keystroke ||
        a[i].signal_number != b[i].signal_number || a[i].time_ns != b[i].time_ns) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Inputs of up to 256 bytes: dozens of sequences, split anywhere, with a
// paste among them; a longer input only repeats what shorter ones try.
// (A paste of any length is the decoder tests' own.)
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultFlags(argc, argv, {"-max_len=256"});
  pc::OpenTermpaintApart();
  return 0;
}

extern "C" HARNESS int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece lengths.
  const std::uint8_t seed = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // The decoders and their event lists are made once for every input.
  static pc::KeyDecoder decoder;
  static pc::KeyDecoder reference(pc::KeyDecoder::TokenAnswers::Fresh);
  static std::vector<pc::InputEvent> events, after_paste, reference_events, reference_after_paste;
  static unsigned inputs = 0;
  Decode(decoder, seed, bytes, events, after_paste);
  if (inputs++ % ReferenceEvery == 0) {
    Decode(reference, seed, bytes, reference_events, reference_after_paste);
    if (!Same(events, reference_events) || !Same(after_paste, reference_after_paste)) {
      std::abort();  // a kept answer changed what the keys mean
    }
  }
  return 0;
}
