// Figures of the terminal back end, each beside a reference measured in the
// same run: bytes sent per update against a bare ncurses program doing the
// same update, and key-to-screen latency through a pseudo-terminal (start-up,
// memory and waiting are bench/figures').
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures/least_bytes.h"
#include "bench/figures/pty_child.h"
#include "platform/cp437.h"
#include "platform/scripted/scripted_backend.h"
#include "platform/terminal/renderer.h"
#include "screens/display.h"
#include "screens/stored_screens.h"

namespace {

using bench::PtyChild;

const std::string Probe = BENCH_PROBE;
const std::string Ncurses = NCURSES_REFERENCE;

// A stored screen as the request machine draws it, on a blank screen.
std::vector<std::uint8_t> ArtScreen(const screens::CrunchedImage& art) {
  pc::ScriptedBackend backend;
  pc::Machine machine(backend);
  machine.Run([&art] {
    pc::Display& display = pc::Current().display();
    for (std::size_t offset = 0; offset < pc::ShownBytes; offset += 2) {
      display.Colour().StoreCell(offset, ' ', 0x07);
    }
    screens::DrawCrunched(art, 0);
    pc::Current().dos().Exit(0);
  });
  return backend.FinalScreen().cells;
}

// The request machine's logo screen.
std::vector<std::uint8_t> LogoScreen() {
  return ArtScreen(screens::MenuArt());
}

std::string LogoFile() {
  static const std::string path = [] {
    // In a folder of the run's own, never a fixed name in /tmp.
    std::string folder =
        (std::filesystem::temp_directory_path() / "terminal_bench.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    const std::string name = folder + "/logo.bin";
    const std::vector<std::uint8_t> cells = LogoScreen();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(cells.data(), 1, cells.size(), file);
    std::fclose(file);
    return name;
  }();
  return path;
}

// The floor under the bytes that draw a screen from a clear terminal.
std::size_t LeastBytes(const std::vector<std::uint8_t>& cells, const pc::TerminalCaps& caps) {
  pc::Display display;
  for (std::size_t i = 0; i < cells.size(); ++i) display.Colour().Store(i, cells[i]);
  return bench::LeastBytesFromClear(pc::FrameOf(display, caps, true), caps);
}

// Bytes for one update: what the program sends after the key that causes it.
std::size_t UpdateBytes(const std::vector<std::string>& command, std::string_view key,
                        std::string_view quit) {
  PtyChild child(command);
  child.ReadUntilQuiet(300);
  child.Send(key);
  const std::size_t bytes = child.ReadUntilQuiet(200).size();
  child.Send(quit);
  child.MicrosecondsUntilEnd();
  return bytes;
}

void BM_BytesPerEchoedCharacter(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["ours"] = static_cast<double>(UpdateBytes({Probe, "echo"}, "x", "\x1b"));
    state.counters["ncurses"] = static_cast<double>(UpdateBytes({Ncurses, "echo"}, "x", "q"));
  }
}
BENCHMARK(BM_BytesPerEchoedCharacter)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesPerCellAwayFromTheCursor(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["ours"] = static_cast<double>(UpdateBytes({Probe, "cell"}, "x", "\x1b"));
    state.counters["ncurses"] = static_cast<double>(UpdateBytes({Ncurses, "cell"}, "x", "q"));
  }
}
BENCHMARK(BM_BytesPerCellAwayFromTheCursor)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesPerWindowScroll(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["ours"] = static_cast<double>(UpdateBytes({Probe, "scroll"}, "x", "\x1b"));
    state.counters["ncurses"] = static_cast<double>(UpdateBytes({Ncurses, "scroll"}, "x", "q"));
  }
}
BENCHMARK(BM_BytesPerWindowScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesForTheLogoScreen(benchmark::State& state) {
  pc::TerminalCaps caps;
  caps.colour = pc::ColourDepth::Palette256;
  caps.erase_keeps_colour = true;
  const std::size_t least = LeastBytes(LogoScreen(), caps);
  for (auto _ : state) {
    PtyChild ours({Probe, "screen", LogoFile()});
    const auto our_bytes = static_cast<double>(ours.ReadUntilQuiet(300).size());
    ours.Send("\x1b");
    ours.MicrosecondsUntilEnd();
    PtyChild reference({Ncurses, "screen", LogoFile()});
    const auto ncurses_bytes = static_cast<double>(reference.ReadUntilQuiet(300).size());
    reference.Send("q");
    reference.MicrosecondsUntilEnd();
    state.counters["least"] = static_cast<double>(least);
    state.counters["ours"] = our_bytes;
    state.counters["ours/least"] = our_bytes / static_cast<double>(least);
    state.counters["ncurses"] = ncurses_bytes;
    state.counters["ncurses/least"] = ncurses_bytes / static_cast<double>(least);
  }
}
BENCHMARK(BM_BytesForTheLogoScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The renderer alone: the frame made of video memory and the bytes that
// bring the terminal to it, for the terminal the figures above are for.
pc::TerminalCaps RendererCaps() {
  pc::TerminalCaps caps;
  caps.colour = pc::ColourDepth::Palette256;
  caps.erase_keeps_colour = true;
  return caps;
}

pc::Display DisplayOf(const std::vector<std::uint8_t>& cells) {
  pc::Display display;
  for (std::size_t i = 0; i < cells.size(); ++i) display.Colour().Store(i, cells[i]);
  return display;
}

// The logo screen from a cleared terminal.
void BM_RenderLogoFrame(benchmark::State& state) {
  const pc::Display display = DisplayOf(LogoScreen());
  const pc::TerminalCaps caps = RendererCaps();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pc::TerminalState terminal;
    bytes = pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderLogoFrame)->Unit(benchmark::kMicrosecond);

// A full-screen change: the menu's logo screen and the request's screen in
// turn, each drawn over the other.
void BM_RenderFullScreenChange(benchmark::State& state) {
  const pc::Display screens[] = {DisplayOf(LogoScreen()),
                                 DisplayOf(ArtScreen(screens::RequestArt()))};
  const pc::TerminalCaps caps = RendererCaps();
  pc::TerminalState terminal;
  pc::RenderFrame(terminal, pc::FrameOf(screens[0], caps, true), caps);
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    const pc::Display& next = screens[++frames % 2];
    bytes += pc::RenderFrame(terminal, pc::FrameOf(next, caps, true), caps).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_RenderFullScreenChange)->Unit(benchmark::kMicrosecond);

// The teletype's scroll: rows 1-24 of a screen of text up by one, a new
// line of text on row 24.
void BM_RenderScroll(benchmark::State& state) {
  pc::Display display;
  const auto print_line = [&display](int row, int number) {
    const std::string text = "Line " + std::to_string(number) + " of the answers, typed in";
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const char c = column < static_cast<int>(text.size()) ? text[column] : ' ';
      display.Colour().StoreCell(pc::CellOffset(row, column), static_cast<std::uint8_t>(c),
                                 static_cast<std::uint8_t>(row < 12 ? 0x0E : 0x07));
    }
  };
  for (int row = 0; row < pc::ScreenRows; ++row) print_line(row, row);
  const pc::TerminalCaps caps = RendererCaps();
  pc::TerminalState terminal;
  pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps);
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    display.Colour().ScrollUp(0, 23, 0x07);
    print_line(23, static_cast<int>(pc::ScreenRows + frames++));
    bytes += pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_RenderScroll)->Unit(benchmark::kMicrosecond);

// One cell of the logo screen changed, away from the cursor.
void BM_RenderOneCell(benchmark::State& state) {
  pc::Display display = DisplayOf(LogoScreen());
  const pc::TerminalCaps caps = RendererCaps();
  pc::TerminalState terminal;
  pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps);
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    display.Colour().StoreCell(pc::CellOffset(12, 40), frames++ % 2 == 0 ? '*' : '+', 0x0F);
    bytes += pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_RenderOneCell)->Unit(benchmark::kMicrosecond);

void BM_KeyToScreenLatency(benchmark::State& state) {
  for (auto _ : state) {
    PtyChild child({Probe, "echo"});
    child.ReadUntilQuiet(300);
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
      const char key = static_cast<char>('a' + i % 26);
      child.Restart();
      child.Send(std::string(1, key));
      samples.push_back(child.MicrosecondsUntil(std::string(1, key)));
    }
    child.Send("\x1b");
    child.MicrosecondsUntilEnd();
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  }
}
BENCHMARK(BM_KeyToScreenLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
