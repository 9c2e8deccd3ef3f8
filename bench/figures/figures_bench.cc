// The figures of docs/figures.md, measured from outside as a user meets
// them, each beside a reference started the same way in the same run:
// start to the full first frame (against /bin/true and a libc-only program
// writing the same bytes), peak memory before and after a bell, wake-ups
// and CPU in every waiting state and after a sound through a sound device,
// and the bytes of every full-screen change against the least this
// benchmark's own search finds.
//
//   figures_bench [--runs N] [--idle-seconds S] [--sound-seconds S]
//                 [--device-config ALSA_CONF] [--readme docs/figures.md]
//                 [--only start-up] [--zolty PATH] [--tormex PATH]
//
// prints the table; with --readme it also replaces the table in that file
// (not with --only, which measures start-up alone). --zolty and --tormex
// measure another build's programs (an older one, to compare).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgen/tormex.h"
#include "bench/figures/least_bytes.h"
#include "bench/figures/pty_child.h"
#include "platform/scripted/scripted_backend.h"
#include "platform/terminal/renderer.h"
#include "requester/requester.h"

namespace bench {
namespace {

using std::chrono::milliseconds;

// The programs measured: this build's, or another build's (--zolty, --tormex).
std::string zolty_path = ZOLTY_PATH;
std::string tormex_path = TORMEX_PATH;
const std::string LibcWriter = LIBC_WRITER_PATH;

struct Options {
  int runs = 30;
  int idle_seconds = 60;
  int sound_seconds = 30;
  std::string device_config;  // an ALSA configuration whose default device is measured too
  std::string readme;
  std::string only;  // "start-up": that part alone, the README left as it is
};

struct Row {
  std::string figure, ours, reference, goal;
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// A terminal and locale that a user starts a program in: TERM and LANG,
// with no LC_ALL or LC_CTYPE to override LANG.
struct Setting {
  std::string term, lang;
  std::vector<std::string> Environment() const {
    return {"TERM=" + term, "LANG=" + lang, "LC_ALL=", "LC_CTYPE="};
  }
  std::string Name() const { return "TERM=" + term + " LANG=" + lang; }
};

// The terminals most users open: TERM as xterm-256color or plain xterm (many
// servers' TERM), the locale UTF-8 or none (an ssh session with no LANG).
const std::vector<Setting> StartUpSettings = {
    {"xterm-256color", "C.UTF-8"}, {"xterm-256color", "C"}, {"xterm", "C.UTF-8"}, {"xterm", "C"}};

// The program's first frame, as it writes it at start (then it waits).
std::string FirstFrame(const std::string& program,
                       const std::vector<std::string>& environment = {}) {
  PtyChild child({program}, environment);
  return child.ReadUntilQuiet(300);
}

// Into the run's own folder, the current one, never a fixed name in /tmp.
std::string SaveBytes(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::current_path() / (name + "_first_frame.bin")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The last of the start-up queries, and the answer of a terminal that
// knows none of them (so the first frame stays the same bytes).
constexpr std::string_view LastQuery = "\x1b[>0q";
constexpr std::string_view UnknownAnswer = "\x1b[?2026;0$y";

// Start to the full first frame of each program in each setting, beside
// the libc-only program writing the same bytes in the same setting; in the
// first setting once more with the terminal answering the queries at once.
void StartUp(const Options& options, std::vector<Row>& rows) {
  for (const std::string& program : {zolty_path, tormex_path}) {
    const std::string name = program.substr(program.rfind('/') + 1);
    for (const Setting& setting : StartUpSettings) {
      const std::vector<std::string> environment = setting.Environment();
      const std::string frame = FirstFrame(program, environment);
      const std::string file = SaveBytes(name, frame);
      const bool first = &setting == &StartUpSettings.front();
      std::vector<double> ours, answered, libc, truth;
      // Each one ended before the next starts, so that none starts beside
      // the work another does after its first frame.
      for (int run = 0; run < options.runs; ++run) {
        ours.push_back(PtyChild({program}, environment).MicrosecondsUntilBytes(frame.size()));
        if (first) {
          answered.push_back(PtyChild({program}, environment)
                                 .MicrosecondsUntilBytes(frame.size(), LastQuery, UnknownAnswer));
        }
        libc.push_back(
            PtyChild({LibcWriter, file}, environment).MicrosecondsUntilBytes(frame.size()));
        truth.push_back(PtyChild({"/bin/true"}, environment).MicrosecondsUntilEnd());
      }
      const std::string reference =
          Format("libc-only writing the same bytes %.2f ms", Median(libc) / 1000) +
          Format(", /bin/true %.2f ms", Median(truth) / 1000);
      const auto figure = [&](const std::vector<double>& samples) {
        return Format("%.2f ms", Median(samples) / 1000) +
               Format(", %.2f × libc-only", Median(samples) / Median(libc));
      };
      rows.push_back({"start to full first frame, " + name + ", " + setting.Name() + " (" +
                          std::to_string(frame.size()) + " B), median of " +
                          std::to_string(options.runs),
                      figure(ours), reference, "≤ 1.3 × libc-only"});
      if (first) {
        rows.push_back({"the same, the terminal answering the start-up queries at once",
                        figure(answered), reference, "≤ 1.3 × libc-only"});
      }
    }
  }
}

std::string Megabytes(long kb) {
  return Format("%.1f MB", static_cast<double>(kb) / 1024);
}

void Memory(std::vector<Row>& rows) {
  PtyChild writer({LibcWriter, SaveBytes("zolty", FirstFrame(zolty_path))});
  writer.ReadUntilQuiet(300);
  const std::string reference = "libc-only " + Megabytes(writer.PeakKb());

  PtyChild zolty({zolty_path});
  zolty.ReadUntilQuiet(300);
  PtyChild tormex({tormex_path});
  tormex.ReadUntilQuiet(300);
  rows.push_back({"peak memory (VmHWM) at the first frame",
                  "zolty " + Megabytes(zolty.PeakKb()) + ", tormex " + Megabytes(tormex.PeakKb()),
                  reference, "≤ 3.5 MB"});
  // zolty's request starts with three bells; tormex beeps at a wrong key.
  zolty.Drain(milliseconds(1200));
  zolty.Send("\r");
  zolty.Drain(milliseconds(1500));
  tormex.Send("a");
  tormex.Drain(milliseconds(500));
  tormex.Send("x");
  tormex.Drain(milliseconds(1500));
  rows.push_back({"peak memory after a bell, no sound device here",
                  "zolty " + Megabytes(zolty.PeakKb()) + ", tormex " + Megabytes(tormex.PeakKb()),
                  reference, "≤ 4.5 MB"});
}

// A waiting state: a program, and the keys (at seconds from its start) that bring it there.
struct Waiting {
  std::string name;
  std::string program;
  std::vector<std::pair<double, std::string>> keys;
  std::vector<std::string> environment = {};  // NAME=value, on top of the harness's
};

using Children = std::vector<std::unique_ptr<PtyChild>>;

// Reads what every child writes until `until`; into outputs[i] when given.
void DrainAll(Children& children, Clock::time_point until,
              std::vector<std::string>* outputs = nullptr) {
  while (Clock::now() < until) {
    std::vector<pollfd> fds;
    for (const auto& child : children) fds.push_back({child->Fd(), POLLIN, 0});
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (poll(fds.data(), fds.size(), static_cast<int>(left) + 1) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const std::string bytes = children[i]->ReadUntilQuiet(0);
      if (outputs != nullptr) (*outputs)[i] += bytes;
    }
  }
}

Clock::time_point SecondsAfter(Clock::time_point start, double seconds) {
  return start +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Starts every waiting state's program at once and types each one's keys at
// their moments (seconds from the start), reading all the while.
Children StartAndType(const std::vector<Waiting>& states, const std::string& frame_file,
                      Clock::time_point& start, std::vector<std::string>* outputs = nullptr) {
  Children children;
  start = Clock::now();
  for (const Waiting& state : states) {
    std::vector<std::string> command = {state.program};
    if (state.program == LibcWriter) command.push_back(frame_file);
    children.push_back(std::make_unique<PtyChild>(command, state.environment));
  }
  struct Key {
    double at;
    std::size_t child;
    std::string bytes;
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < states.size(); ++i) {
    for (const auto& [at, bytes] : states[i].keys) keys.push_back({at, i, bytes});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.at < b.at; });
  for (const Key& key : keys) {
    DrainAll(children, SecondsAfter(start, key.at), outputs);
    children[key.child]->Send(key.bytes);
  }
  return children;
}

// One waiting state's figure: wake-ups and CPU of all its threads between two readings.
std::string WaitFigure(const PtyChild& child, long switches_before, long cpu_before_ns,
                       int seconds) {
  const double wakes = static_cast<double>(child.VoluntarySwitches() - switches_before);
  const double cpu_percent =
      100.0 * static_cast<double>(child.CpuNs() - cpu_before_ns) / (seconds * 1e9);
  return Format("%.0f wake-ups a minute", wakes * 60.0 / seconds) +
         Format(", CPU %.4f %%", cpu_percent);
}

void Waits(const Options& options, std::vector<Row>& rows) {
  std::vector<std::pair<double, std::string>> request = {{1.5, "\r"}};
  for (int answer = 0; answer < 10; ++answer) request.push_back({5.0 + answer, "\r"});
  const std::vector<Waiting> states = {
      {"zolty's menu, a loop of polls", zolty_path, {}},
      {"zolty's 999-s pause", zolty_path, request},
      {"zolty's question, waiting for a key", zolty_path, {{1.5, "\r"}}},
      {"tormex's logo, waiting for a key", tormex_path, {}},
      {"tormex's options, waiting for Enter", tormex_path, {{1.0, "a"}}},
      {"tormex's form, waiting for a key", tormex_path, {{1.0, "a"}, {2.0, "\r"}}},
      {"libc-only program in read()", LibcWriter, {}},
  };
  const std::string frame_file = SaveBytes("zolty", FirstFrame(zolty_path));
  Clock::time_point start;
  Children children = StartAndType(states, frame_file, start);
  DrainAll(children, SecondsAfter(start, 18));  // the pause has begun; every state is still
  std::vector<long> switches, cpu;
  for (const auto& child : children) {
    switches.push_back(child->VoluntarySwitches());
    cpu.push_back(child->CpuNs());
  }
  DrainAll(children, SecondsAfter(start, 18 + options.idle_seconds));
  std::string reference;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string figure = WaitFigure(*children[i], switches[i], cpu[i], options.idle_seconds);
    if (states[i].program == LibcWriter) {
      reference = "libc-only in read(): " + figure;
      continue;
    }
    rows.push_back({"waiting with a still screen: " + states[i].name + ", over " +
                        std::to_string(options.idle_seconds) + " s",
                    figure, "", "0 a minute, ≤ 0.02 %"});
  }
  for (Row& row : rows) {
    if (row.figure.rfind("waiting with", 0) == 0) row.reference = reference;
  }
}

// An ALSA configuration of the run's own, handed to a program through
// ALSA_CONFIG_PATH in place of the system's, so that the default device is
// this one whatever the machine has.
std::string AlsaConfig(const std::string& name, const std::string& text) {
  const std::string path = (std::filesystem::current_path() / (name + ".conf")).string();
  std::ofstream(path) << text;
  return "ALSA_CONFIG_PATH=" + path;
}

// A device the programs play their first sound through, as ALSA_CONFIG_PATH=...
struct SoundDevice {
  std::string name;
  std::string environment;
  bool timed;  // takes frames at the pace it plays them, as a card does
};

// After the first sound: zolty's three bells as its request starts, tormex's
// beep at a wrong key, through ALSA's null device (a card that takes every
// frame at once and plays it nowhere), and through --device-config's when
// given; beside them, started the same way in the same run, the same with no
// device at all (the terminal's bell) and the libc-only program in read().
// Once the speaker has been silent for over a second, CPU and wake-ups of
// all threads are read over the window.
void AfterSound(const Options& options, std::vector<Row>& rows) {
  std::vector<SoundDevice> devices = {
      {"ALSA's null device", AlsaConfig("null_device", "pcm.!default { type null }\n"), false}};
  if (!options.device_config.empty()) {
    devices.push_back({"the device of " + options.device_config,
                       "ALSA_CONFIG_PATH=" + options.device_config, true});
  }
  const std::string no_device =
      AlsaConfig("no_device", "# no device: sounds ring on the terminal\n");
  const std::vector<std::pair<double, std::string>> bells = {{1.5, "\r"}};
  const std::vector<std::pair<double, std::string>> beep = {{1.0, "a"}, {2.0, "x"}};
  constexpr double LastKeyS = 2.0;
  std::vector<Waiting> states = {
      {"zolty, no device", zolty_path, bells, {no_device}},
      {"tormex, no device", tormex_path, beep, {no_device}},
      {"libc-only", LibcWriter, {}},
  };
  const std::size_t references = states.size();
  for (const SoundDevice& device : devices) {
    states.push_back({"zolty after its three bells", zolty_path, bells, {device.environment}});
    states.push_back({"tormex after its beep", tormex_path, beep, {device.environment}});
  }
  const std::string frame_file = SaveBytes("zolty", FirstFrame(zolty_path));
  std::vector<std::string> outputs(states.size());
  Clock::time_point start;
  Children children = StartAndType(states, frame_file, start, &outputs);
  // The bells are over 1.5 s after their key and the card's stream stops
  // half a second after the speaker falls silent. A device with no timing
  // costs the card's thread a core while it writes, so there the stream has
  // stopped once no program has used the CPU for half a second.
  const Clock::time_point silent_1s = SecondsAfter(start, LastKeyS + 2.5);
  const Clock::time_point give_up = SecondsAfter(start, LastKeyS + 20);
  std::vector<double> busy_until_s(states.size(), 0);
  std::vector<long> cpu_ns(states.size(), 0);
  Clock::time_point quiet_since = Clock::now();
  for (;;) {
    DrainAll(children, Clock::now() + milliseconds(100), &outputs);
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < states.size(); ++i) {
      const long cpu = children[i]->CpuNs();
      if (cpu - cpu_ns[i] > 1'000'000) {
        quiet_since = now;
        busy_until_s[i] = std::chrono::duration<double>(now - start).count();
      }
      cpu_ns[i] = cpu;
    }
    if ((now > silent_1s && now - quiet_since > milliseconds(500)) || now > give_up) break;
  }
  std::vector<long> switches, cpu;
  std::vector<std::string> rung;
  for (std::size_t i = 0; i < states.size(); ++i) {
    switches.push_back(children[i]->VoluntarySwitches());
    cpu.push_back(children[i]->CpuNs());
    const auto rings = std::count(outputs[i].begin(), outputs[i].end(), '\a');
    rung.push_back(std::to_string(rings) + (rings == 1 ? " bell" : " bells") + " on the terminal");
  }
  const int seconds = options.sound_seconds;
  DrainAll(children, Clock::now() + std::chrono::seconds(seconds));
  std::string reference;
  for (std::size_t i = 0; i < references; ++i) {
    reference += (i == 0 ? "" : "; ") + states[i].name + ": " +
                 WaitFigure(*children[i], switches[i], cpu[i], seconds) +
                 (states[i].program == LibcWriter ? " in read()" : ", " + rung[i]);
  }
  for (std::size_t i = references; i < states.size(); ++i) {
    const SoundDevice& device = devices[(i - references) / 2];
    const PtyChild& child = *children[i];
    // The card's thread outlives the card: ALSA is loaded and the thread
    // sleeps; the terminal rang no bell, so the card took the sound.
    std::string card = child.Maps("libasound.so") && child.Threads() > 1
                           ? "ALSA loaded, the card's thread asleep"
                           : "no card's thread";
    if (!device.timed)
      card += Format(", frames written until %.1f s after its start", busy_until_s[i]);
    rows.push_back({"waiting after a sound through " + device.name +
                        ", the speaker silent over 1 s, over " + std::to_string(seconds) +
                        " s: " + states[i].name,
                    WaitFigure(child, switches[i], cpu[i], seconds) + "; " + card + ", " + rung[i],
                    reference, "≤ 0.05 %"});
  }
}

// Every frame a scripted run presents, rendered as the terminal back end
// renders it, with the cells shown before it.
struct Change {
  pc::Frame before, after;
  std::size_t bytes = 0;
};

std::vector<Change> FullScreenChanges(const std::function<void()>& program,
                                      const std::function<void(pc::ScriptedBackend&)>& script,
                                      const pc::TerminalCaps& caps) {
  pc::ScriptedBackend backend;
  script(backend);
  backend.SetTimeLimit(pc::Seconds(2000));
  pc::TerminalState state;
  pc::Frame shown{};
  shown.cells.fill(pc::ScreenCell{' ', 0});
  std::vector<Change> changes;
  const auto present = [&](const pc::Display& display) {
    const pc::Frame frame = pc::FrameOf(display, caps, true);
    const std::size_t bytes = pc::RenderFrame(state, frame, caps).size();
    int changed = 0;
    for (int i = 0; i < pc::CellCount; ++i) changed += shown.cells[i] == frame.cells[i] ? 0 : 1;
    if (changed >= pc::CellCount / 8) changes.push_back({shown, frame, bytes});
    shown = frame;
  };
  backend.OnWait([&](const pc::Display& display, std::int64_t) { present(display); });
  pc::Machine machine(backend);
  machine.Run(program);
  pc::Display final_display;
  const pc::Snapshot& end = backend.FinalScreen();
  for (std::size_t i = 0; i < end.cells.size(); ++i) final_display.Colour().Store(i, end.cells[i]);
  present(final_display);
  return changes;
}

// The screen's line with the most small letters (its text, not its art), to name it by.
std::string TextLine(const pc::Frame& frame) {
  std::string best;
  int best_letters = -1;
  for (int row = 0; row < pc::ScreenRows; ++row) {
    std::string text;
    int letters = 0;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const std::uint8_t c = frame.cells[row * pc::ScreenColumns + column].character;
      text.push_back(c >= 32 && c < 127 && c != '|' ? static_cast<char>(c) : ' ');
      letters += std::islower(c) != 0 && c < 127 ? 1 : 0;
    }
    if (letters > best_letters) {
      best_letters = letters;
      best = text;
    }
  }
  best.erase(0, best.find_first_not_of(' '));
  best.erase(best.find_last_not_of(' ') + 1);
  return best.substr(0, 30);
}

void Bytes(std::vector<Row>& rows) {
  pc::TerminalEnvironment environment;
  environment.term = "xterm-256color";
  environment.terminfo_colours = 256;
  const pc::TerminalCaps caps = pc::CapsFor(environment);
  std::vector<std::pair<std::string, Change>> changes;
  // Each change by its screen's name, in the order the run shows them.
  const auto add = [&](const std::vector<std::string>& names, const std::vector<Change>& more) {
    for (std::size_t i = 0; i < more.size(); ++i) {
      const Change& change = more[i];
      const std::string name = i < names.size() ? names[i] : "\"" + TextLine(change.after) + "\"";
      const bool seen = std::any_of(changes.begin(), changes.end(), [&](const auto& other) {
        return other.second.before.cells == change.before.cells &&
               other.second.after.cells == change.after.cells;
      });
      if (!seen) changes.push_back({name, change});
    }
  };
  // zolty: the trivia and its credit screen; the request to its credit screen.
  add({"zolty's menu, from a clear screen", "zolty's trivia", "zolty's credit screen"},
      FullScreenChanges([] { requester::RunZolty(); },
                        [](pc::ScriptedBackend& backend) {
                          backend.TypeAt(pc::Seconds(0), "*");
                          backend.TypeAt(pc::Seconds(0.5), "\r");
                          for (int i = 0; i < 8; ++i) backend.TypeAt(pc::Seconds(3 + i), "x\r");
                        },
                        caps));
  add({"zolty's menu", "zolty's request, its first question",
       "zolty's credit screen after the request"},
      FullScreenChanges([] { requester::RunZolty(); },
                        [](pc::ScriptedBackend& backend) {
                          backend.TypeAt(pc::Seconds(1.5), "\r");
                          for (int i = 0; i < 10; ++i) backend.TypeAt(pc::Seconds(5 + i), "x\r");
                          backend.TypeAt(pc::Seconds(30), " ");
                        },
                        caps));
  // tormex: the logo, options, form and thank-you screens.
  add({"tormex's logo, from a clear screen", "tormex's options", "tormex's form",
       "tormex's thank-you screen"},
      FullScreenChanges([] { appgen::RunTormex(); },
                        [](pc::ScriptedBackend& backend) {
                          backend.TypeAt(pc::Seconds(1), "a");
                          backend.TypeAt(pc::Seconds(2), "\r");
                          for (int i = 0; i < 8; ++i) backend.TypeAt(pc::Seconds(3 + i), "x\r");
                          backend.TypeAt(pc::Seconds(20), " ");
                        },
                        caps));
  for (const auto& [name, change] : changes) {
    const std::size_t least = LeastBytes(change.before, change.after, caps);
    rows.push_back(
        {"bytes for a full-screen change: " + name,
         std::to_string(change.bytes) + " B, " +
             Format("%.2f ×", static_cast<double>(change.bytes) / static_cast<double>(least)),
         "least found by the search " + std::to_string(least) + " B", "≤ 1.1 ×"});
  }
}

std::string Table(const std::vector<Row>& rows) {
  std::string table = "| figure | ours | reference, same run | goal |\n|---|---|---|---|\n";
  for (const Row& row : rows) {
    table +=
        "| " + row.figure + " | " + row.ours + " | " + row.reference + " | " + row.goal + " |\n";
  }
  return table;
}

// Replaces what stands between the README's figure markers.
void WriteReadme(const std::string& path, const std::string& table) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string readme = text.str();
  const std::string begin = "<!-- figures: bench/figures -->\n", end = "<!-- end of figures -->";
  const std::size_t from = readme.find(begin), to = readme.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from) {
    std::fprintf(stderr, "figures_bench: no figure markers in %s\n", path.c_str());
    return;
  }
  readme.replace(from + begin.size(), to - from - begin.size(), table);
  std::ofstream(path) << readme;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) options.runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--idle-seconds") == 0) options.idle_seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--sound-seconds") == 0) {
      options.sound_seconds = std::atoi(argv[i + 1]);
    }
    if (std::strcmp(argv[i], "--device-config") == 0) options.device_config = argv[i + 1];
    if (std::strcmp(argv[i], "--readme") == 0) options.readme = argv[i + 1];
    if (std::strcmp(argv[i], "--only") == 0) options.only = argv[i + 1];
    if (std::strcmp(argv[i], "--zolty") == 0) bench::zolty_path = argv[i + 1];
    if (std::strcmp(argv[i], "--tormex") == 0) bench::tormex_path = argv[i + 1];
  }
  // The programs' files (zolty.req, tormex.app) go to a folder of the run's own.
  char* here = getcwd(nullptr, 0);
  for (std::string* path :
       {&options.readme, &options.device_config, &bench::zolty_path, &bench::tormex_path}) {
    if (!path->empty() && (*path)[0] != '/') {
      *path = std::string(here != nullptr ? here : ".") + "/" + *path;
    }
  }
  std::free(here);
  char folder[] = "/tmp/figures_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
  std::vector<bench::Row> rows;
  bench::StartUp(options, rows);
  const bool all = options.only.empty();
  if (all) {
    bench::Memory(rows);
    bench::Waits(options, rows);
    bench::AfterSound(options, rows);
    bench::Bytes(rows);
  }
  const std::string table = bench::Table(rows);
  std::fputs(table.c_str(), stdout);
  if (all && !options.readme.empty()) bench::WriteReadme(options.readme, table);
  std::filesystem::remove_all(folder);
  return 0;
}
