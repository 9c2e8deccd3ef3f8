// What the key decoder costs a user, each figure beside a reference in the
// same run: the decoder's time per typed key beside termpaint's parser fed
// the same bytes alone, and a 64 KB bracketed paste through a
// pseudo-terminal into the real back end beside `cat` of the same bytes
// through the same kind of pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <termpaint_input.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures/pty_child.h"
#include "platform/terminal/key_decoder.h"

namespace {

using bench::PtyChild;

const std::string PasteProbe = KEY_PASTE_PROBE;

// Keys as a user types them: letters, Enter, cursor and function keys,
// modified keys, Alt by the Esc prefix, a character beyond ASCII, a kitty
// protocol report.
const std::string_view TypedKeys[] = {
    "a",
    "s",
    "\r",
    "\x1b[A",
    "\x1b[B",
    "\x1bOP",
    "\x1b[15~",
    "\x1b[1;5D",
    "\x1b"
    "f",
    "\xc3\xa9",
    "\x7f",
    "\x1b[3~",
    "\x1b[97;5u",
    "Z",
};

// A key every 100 ms, each read on its own as the poll loop reads it.
void BM_DecoderPerTypedKey(benchmark::State& state) {
  pc::KeyDecoder decoder;
  std::vector<pc::InputEvent> events;
  std::int64_t now_ns = 0;
  std::size_t keys = 0;
  for (auto _ : state) {
    for (const std::string_view key : TypedKeys) {
      events.clear();
      decoder.Feed(key, now_ns, events);
      now_ns += 100'000'000;
      if (decoder.FlushDeadlineNs() <= now_ns) decoder.Flush(now_ns, events);
      benchmark::DoNotOptimize(events.data());
    }
    keys += std::size(TypedKeys);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(keys));
  state.counters["ns_per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecoderPerTypedKey);

// The reference: termpaint's parser alone, given the same keys, its events
// looked at by nobody.
void BM_TermpaintAlonePerTypedKey(benchmark::State& state) {
  termpaint_input* const input = termpaint_input_new();
  termpaint_input_set_event_cb(
      input, [](void*, termpaint_event* event) { benchmark::DoNotOptimize(event->type); }, nullptr);
  termpaint_input_handle_paste(input, true);
  std::size_t keys = 0;
  for (auto _ : state) {
    for (const std::string_view key : TypedKeys) {
      termpaint_input_add_data(input, key.data(), static_cast<unsigned>(key.size()));
    }
    keys += std::size(TypedKeys);
  }
  termpaint_input_free(input);
  state.SetItemsProcessed(static_cast<std::int64_t>(keys));
  state.counters["ns_per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TermpaintAlonePerTypedKey);

constexpr std::size_t PasteBytes = 64 * 1024;

// 64 KB of text in lines of 64 characters, each line ended by CR (Enter).
std::string PastedText() {
  std::string text;
  while (text.size() < PasteBytes) {
    for (int i = 0; i < 63; ++i) text += static_cast<char>('a' + (text.size() * 7 + i) % 26);
    text += '\r';
  }
  text.resize(PasteBytes);
  return text;
}

// Writes the bytes to the pseudo-terminal and reads what comes back, until
// `done` says it is all there; microseconds from the first byte written.
template <typename Done>
double Pump(PtyChild& child, std::string_view bytes, Done done) {
  const int fd = child.Fd();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string back;
  const auto start = bench::Clock::now();
  while (!done(back)) {
    pollfd poll_fd{fd, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0};
    if (poll(&poll_fd, 1, 5000) <= 0) break;
    if ((poll_fd.revents & POLLOUT) != 0) {
      const ssize_t written = write(fd, bytes.data(), bytes.size());
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if ((poll_fd.revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[16384];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0 && errno != EAGAIN) break;
      if (got > 0) back.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return std::chrono::duration<double, std::micro>(bench::Clock::now() - start).count();
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

constexpr int PasteRuns = 7;

// The paste as a user's terminal sends it, into the back end of a program
// that takes every keystroke and says when it has them all.
void BM_PasteIntoTheBackEnd(benchmark::State& state) {
  const std::string text = PastedText();
  const std::string paste = "\x1b[200~" + text + "\x1b[201~";
  for (auto _ : state) {
    std::vector<double> samples;
    for (int run = 0; run < PasteRuns; ++run) {
      PtyChild child({PasteProbe, std::to_string(text.size())});
      child.ReadUntilQuiet(300);  // the first frame is out
      samples.push_back(Pump(child, paste, [](const std::string& back) {
        return back.find("PASTED") != std::string::npos;
      }));
      child.MicrosecondsUntilEnd();
    }
    state.counters["ms"] = Median(samples) / 1000;
    state.counters["ns_per_char"] = Median(samples) * 1000 / static_cast<double>(text.size());
  }
}
BENCHMARK(BM_PasteIntoTheBackEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reference: the same bytes through the same kind of pseudo-terminal,
// in raw mode, to `cat`, which writes them back.
void BM_PasteIntoCat(benchmark::State& state) {
  const std::string text = PastedText();
  const std::string paste = "\x1b[200~" + text + "\x1b[201~";
  for (auto _ : state) {
    std::vector<double> samples;
    for (int run = 0; run < PasteRuns; ++run) {
      PtyChild child({"/bin/cat"});
      termios raw{};
      tcgetattr(child.Fd(), &raw);
      cfmakeraw(&raw);
      tcsetattr(child.Fd(), TCSANOW, &raw);
      const std::size_t size = paste.size();
      samples.push_back(
          Pump(child, paste, [size](const std::string& back) { return back.size() >= size; }));
    }
    state.counters["ms"] = Median(samples) / 1000;
    state.counters["ns_per_char"] = Median(samples) * 1000 / static_cast<double>(text.size());
  }
}
BENCHMARK(BM_PasteIntoCat)->Iterations(1)->Unit(benchmark::kMillisecond);

// The decoder alone given the paste in the poll loop's reads of 4096 bytes.
void BM_DecoderPerPastedCharacter(benchmark::State& state) {
  const std::string paste = "\x1b[200~" + PastedText() + "\x1b[201~";
  std::vector<pc::InputEvent> events;
  std::size_t characters = 0;
  for (auto _ : state) {
    pc::KeyDecoder decoder;
    events.clear();
    for (std::size_t at = 0; at < paste.size(); at += 4096) {
      decoder.Feed(std::string_view(paste).substr(at, 4096), 0, events);
    }
    benchmark::DoNotOptimize(events.data());
    characters += PasteBytes;
  }
  state.counters["ns_per_char"] = benchmark::Counter(
      static_cast<double>(characters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecoderPerPastedCharacter)->Unit(benchmark::kMillisecond);

}  // namespace
