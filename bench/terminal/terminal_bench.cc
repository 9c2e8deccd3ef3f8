// Figures of the terminal back end, each beside a reference measured in the
// same run: bytes sent per update against a bare ncurses program doing the
// same update, start-up against /bin/true and ncurses, CPU while waiting,
// key-to-screen latency and peak memory through a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "platform/cp437.h"
#include "platform/terminal/renderer.h"
#include "screens/display.h"
#include "screens/stored_screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program in a pseudo-terminal of 80x25 with TERM=xterm-256color.
class PtyChild {
 public:
  explicit PtyChild(const std::vector<std::string>& command) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      unsetenv("TMUX");
      std::vector<char*> argv;
      for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~PtyChild() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      End();
    }
    close(master_);
  }

  // What the program writes until it has been quiet for quiet_ms.
  std::string ReadUntilQuiet(int quiet_ms = 150) {
    std::string bytes;
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, quiet_ms) <= 0) return bytes;
      char buffer[8192];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Microseconds until the program writes something that contains marker.
  double MicrosecondsUntil(std::string_view marker) {
    std::string bytes;
    while (bytes.find(marker) == std::string::npos) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 2000) <= 0) break;
      char buffer[8192];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
  }

  void Send(std::string_view bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  void Restart() { started_ = Clock::now(); }

  // Waits for the end; the child's resource use.
  rusage End() {
    rusage usage{};
    int status = 0;
    while (true) {
      ReadUntilQuiet(5);
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) break;
    }
    ended_ = true;
    return usage;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  Clock::time_point started_;
};

const std::string Probe = BENCH_PROBE;
const std::string Ncurses = NCURSES_REFERENCE;

// The request machine's logo screen, as the program draws it.
std::vector<std::uint8_t> LogoScreen() {
  pc::ScriptedBackend backend;
  pc::Machine machine(backend);
  machine.Run([] {
    pc::Display& display = pc::Current().display();
    for (std::size_t offset = 0; offset < pc::ShownBytes; offset += 2) {
      display.Colour().StoreCell(offset, ' ', 0x07);
    }
    screens::DrawCrunched(screens::MenuArt(), 0);
    pc::Current().dos().Exit(0);
  });
  return backend.FinalScreen().cells;
}

std::string LogoFile() {
  static const std::string path = [] {
    const std::string name = "/tmp/terminal_bench_logo.bin";
    const std::vector<std::uint8_t> cells = LogoScreen();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(cells.data(), 1, cells.size(), file);
    std::fclose(file);
    return name;
  }();
  return path;
}

// A floor under the bytes that draw a screen: the terminal cleared in the
// commonest blank (its colour and the clear), then every other cell's glyph
// in reading order, a run of blanks inside a row at most as dear as a
// cursor move over it (4 bytes), the shortest colour change wherever the
// colour changes, and a line change (2 bytes) for each row with something on it.
std::size_t LeastBytes(const std::vector<std::uint8_t>& cells, const pc::TerminalCaps& caps) {
  pc::Display display;
  for (std::size_t i = 0; i < cells.size(); ++i) display.Colour().Store(i, cells[i]);
  const pc::Frame frame = pc::FrameOf(display, caps, true);
  std::map<pc::Pen, int> blanks;
  for (const pc::ScreenCell& cell : frame.cells) {
    if (cell.character == ' ' && (cell.pen & ~pc::PenBackground) == 0) ++blanks[cell.pen];
  }
  const pc::Pen cleared =
      blanks.empty()
          ? 0
          : std::max_element(blanks.begin(), blanks.end(), [](const auto& a, const auto& b) {
              return a.second < b.second;
            })->first;
  std::size_t bytes = pc::PenChange(std::nullopt, cleared, caps).size() + 6;  // colour, home, clear
  std::optional<pc::Pen> pen = cleared;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    int run = 0;
    bool drawn = false;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const pc::ScreenCell& cell = frame.cells[row * pc::ScreenColumns + column];
      if (cell == pc::ScreenCell{' ', cleared}) {
        ++run;
        continue;
      }
      if (drawn || row > 0) bytes += static_cast<std::size_t>(std::min(run, 4));
      if (!drawn && row > 0) bytes += 2;
      run = 0;
      drawn = true;
      const bool blank = cell.character == ' ' && (cell.pen & ~pc::PenBackground) == 0;
      if (!pen || (blank ? (*pen & pc::PenBackground) != cell.pen : *pen != cell.pen)) {
        bytes += pc::PenChange(pen, cell.pen, caps).size();
        pen = cell.pen;
      }
      std::string glyph;
      pc::AppendUtf8(pc::Cp437ToUnicode(cell.character), glyph);
      bytes += glyph.size();
    }
  }
  return bytes;
}

// Bytes for one update: what the program sends after the key that causes it.
std::size_t UpdateBytes(const std::vector<std::string>& command, std::string_view key,
                        std::string_view quit) {
  PtyChild child(command);
  child.ReadUntilQuiet(300);
  child.Send(key);
  const std::size_t bytes = child.ReadUntilQuiet(200).size();
  child.Send(quit);
  child.End();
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
    ours.End();
    PtyChild reference({Ncurses, "screen", LogoFile()});
    const auto ncurses_bytes = static_cast<double>(reference.ReadUntilQuiet(300).size());
    reference.Send("q");
    reference.End();
    state.counters["least"] = static_cast<double>(least);
    state.counters["ours"] = our_bytes;
    state.counters["ours/least"] = our_bytes / static_cast<double>(least);
    state.counters["ncurses"] = ncurses_bytes;
    state.counters["ncurses/least"] = ncurses_bytes / static_cast<double>(least);
  }
}
BENCHMARK(BM_BytesForTheLogoScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The renderer alone on the logo screen, from a cleared terminal.
void BM_RenderLogoFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> cells = LogoScreen();
  pc::Display display;
  for (std::size_t i = 0; i < cells.size(); ++i) display.Colour().Store(i, cells[i]);
  pc::TerminalCaps caps;
  caps.erase_keeps_colour = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    pc::TerminalState terminal;
    bytes = pc::RenderFrame(terminal, pc::FrameOf(display, caps, true), caps).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderLogoFrame);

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
    child.End();
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  }
}
BENCHMARK(BM_KeyToScreenLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state) {
  const auto median = [](std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  };
  for (auto _ : state) {
    std::vector<double> ours, whole_run, true_run, ncurses_run;
    for (int i = 0; i < 30; ++i) {
      PtyChild child({Probe, "first"});
      ours.push_back(child.MicrosecondsUntil("\x1b[2J"));
      child.End();
      whole_run.push_back(child.MicrosecondsUntil(""));
      PtyChild truth({"/bin/true"});
      truth.End();
      true_run.push_back(truth.MicrosecondsUntil(""));
      PtyChild reference({Ncurses, "start"});
      reference.End();
      ncurses_run.push_back(reference.MicrosecondsUntil(""));
    }
    state.counters["ours_first_frame_us"] = median(ours);
    state.counters["ours_whole_run_us"] = median(whole_run);
    state.counters["bin_true_us"] = median(true_run);
    state.counters["ncurses_initscr_endwin_us"] = median(ncurses_run);
  }
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU used over 10 s of waiting, as a share of one core, and peak memory.
void Idle(benchmark::State& state, const char* scenario) {
  for (auto _ : state) {
    PtyChild child({Probe, scenario, "10"});
    const rusage usage = child.End();
    const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["cpu_percent"] = 100.0 * cpu_s / 10.0;
    state.counters["peak_kb"] = static_cast<double>(usage.ru_maxrss);
    PtyChild truth({"/bin/true"});
    state.counters["bin_true_peak_kb"] = static_cast<double>(truth.End().ru_maxrss);
  }
}
void BM_IdleInKeyPollLoop(benchmark::State& state) {
  Idle(state, "poll");
}
void BM_IdleInSleep(benchmark::State& state) {
  Idle(state, "sleep");
}
BENCHMARK(BM_IdleInKeyPollLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleInSleep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
