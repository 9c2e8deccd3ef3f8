// The door with 100 callers sitting in zolty's menu, measured from outside:
// memory per session (zolty and the door), the server's processor time while
// they sit, and key to screen through ssh for one more caller typing an
// answer. Beside it the same server with a plain program behind the same
// block (cat, its terminal echoing), called the same way.
//
//   sudo build/test/bench/door/door_bench [callers]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "requester/request_form.h"
#include "tests/door/caller.h"
#include "tests/door/door_server.h"
#include "tests/door/request_script.h"

namespace {

using door_test::Caller;
using door_test::DoorServer;
using Clock = std::chrono::steady_clock;

std::string Comm(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// A field of /proc/PID/smaps_rollup or status, in kB.
long KilobytesOf(pid_t pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// Time a process has run on a processor so far, in nanoseconds.
long long RunNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

struct Memory {
  double rss_mb = 0;
  double pss_mb = 0;
  double private_mb = 0;  // pages of its own: what one more session costs
};

// Memory of the server's processes whose name is one of names, per session.
Memory MemoryPerSession(const DoorServer& server, const std::vector<std::string>& names,
                        int sessions) {
  Memory total;
  for (const pid_t pid : server.ServerProcesses()) {
    if (std::find(names.begin(), names.end(), Comm(pid)) == names.end()) continue;
    total.rss_mb += static_cast<double>(KilobytesOf(pid, "status", "VmRSS")) / 1024.0;
    total.pss_mb += static_cast<double>(KilobytesOf(pid, "smaps_rollup", "Pss")) / 1024.0;
    total.private_mb += static_cast<double>(KilobytesOf(pid, "smaps_rollup", "Private_Clean") +
                                            KilobytesOf(pid, "smaps_rollup", "Private_Dirty")) /
                        1024.0;
  }
  return {total.rss_mb / sessions, total.pss_mb / sessions, total.private_mb / sessions};
}

// The server's processor time over a span, in percent of one core.
double ServerCpuPercent(const DoorServer& server, std::chrono::seconds span) {
  std::vector<std::pair<pid_t, long long>> before;
  for (const pid_t pid : server.ServerProcesses()) before.emplace_back(pid, RunNs(pid));
  const auto start = Clock::now();
  sleep(static_cast<unsigned>(span.count()));
  long long ns = 0;
  for (const auto& [pid, then] : before) ns += std::max(0LL, RunNs(pid) - then);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(ns) / 1e9 / seconds;
}

// Types a key and waits for the first bytes back, again and again; the
// times in microseconds, sorted. Each "x" is taken back with Backspace.
std::vector<double> KeyToScreen(Caller& caller, int samples) {
  std::vector<double> times;
  for (int i = 0; i < samples; ++i) {
    for (const char* key : {"x", "\x7f"}) {
      caller.Take();
      const std::size_t had = caller.Received().size();
      const auto sent = Clock::now();
      caller.Send(key);
      if (!caller.PumpUntil([&] { return caller.Received().size() > had; }, 10)) return times;
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      // The whole redraw in before the next key.
      caller.PumpUntil([] { return false; }, 0);
      usleep(20000);
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

// Calls n callers and waits until ready says they are all in.
std::vector<std::unique_ptr<Caller>> CallMany(
    const DoorServer& server, int n,
    const std::function<bool(const std::vector<std::unique_ptr<Caller>>&)>& ready) {
  std::vector<std::unique_ptr<Caller>> callers;
  std::vector<Caller*> all;
  for (int i = 0; i < n; ++i) {
    // Each from an address of its own, as callers of the world are.
    callers.push_back(std::make_unique<Caller>(
        server, std::vector<std::string>{"-b", "127.0." + std::to_string(1 + i / 250) + "." +
                                                   std::to_string(1 + i % 250)}));
    all.push_back(callers.back().get());
  }
  door_test::PumpAll(
      all, [&] { return ready(callers); }, 300);
  return callers;
}

// Processes of the server by this name.
int Running(const DoorServer& server, const std::string& name) {
  int count = 0;
  for (const pid_t pid : server.ServerProcesses()) count += Comm(pid) == name ? 1 : 0;
  return count;
}

struct Figures {
  Memory memory;
  std::vector<std::pair<std::string, Memory>> apart;  // each program of the session
  double cpu_percent = 0;
  std::vector<double> key_us;
};

Figures Measure(const DoorServer& server, int n, const std::vector<std::string>& session_names,
                const std::function<bool(const std::vector<std::unique_ptr<Caller>>&)>& ready,
                const std::function<void(Caller&)>& to_typing) {
  auto callers = CallMany(server, n, ready);
  // Let the callers' screens come to rest (the menu's words, one a second).
  std::vector<Caller*> all;
  for (auto& caller : callers) all.push_back(caller.get());
  door_test::PumpAll(
      all, [] { return false; }, 8);
  Figures figures;
  figures.memory = MemoryPerSession(server, session_names, n);
  for (const std::string& name : session_names)
    figures.apart.emplace_back(name, MemoryPerSession(server, {name}, n));
  figures.cpu_percent = ServerCpuPercent(server, std::chrono::seconds(10));
  Caller typist(server);
  to_typing(typist);
  figures.key_us = KeyToScreen(typist, 200);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string why = DoorServer::Unavailable(); !why.empty()) {
    std::fprintf(stderr, "door_bench: %s\n", why.c_str());
    return 1;
  }
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  const auto in_menu = [](const std::vector<std::unique_ptr<Caller>>& callers) {
    return std::all_of(callers.begin(), callers.end(),
                       [](const auto& c) { return c->RowStartsWith(15, "Hit Enter For..."); });
  };

  Figures door;
  {
    DoorServer server({"sessions = " + std::to_string(n + 10) + "\n", "", false, "", false, false});
    door = Measure(server, n, {"zolty-door", "zolty"}, in_menu, [&](Caller& typist) {
      door_test::Typist typing(typist, door_test::AnswersFor(0), std::chrono::milliseconds(10));
      typist.PumpUntil(
          [&] {
            typing.Step();
            return typist.Asking(requester::Questions[0].prompt);
          },
          60);
    });
  }
  Figures plain;
  {
    // The reference: cat behind the same block, its terminal echoing.
    DoorServer server({"", "/bin/cat", false, "", false, false});
    plain = Measure(
        server, n, {"cat"},
        [&](const std::vector<std::unique_ptr<Caller>>&) { return Running(server, "cat") >= n; },
        [](Caller& typist) {
          typist.Send("a");
          typist.PumpUntil([&] { return typist.Received().find('a') != std::string::npos; }, 60);
        });
  }
  std::printf("| figure (%d sessions) | the door | reference: cat behind the same block | goal |\n",
              n);
  std::printf("|---|---|---|---|\n");
  std::printf(
      "| memory per session: private (PSS, RSS) | %.2f MB (%.2f MB, %.2f MB) | %.2f MB (%.2f MB, "
      "%.2f MB) | <= 4 MB |\n",
      door.memory.private_mb, door.memory.pss_mb, door.memory.rss_mb, plain.memory.private_mb,
      plain.memory.pss_mb, plain.memory.rss_mb);
  for (const auto& [name, memory] : door.apart)
    std::printf("| - of it %s | %.2f MB (%.2f MB, %.2f MB) | | |\n", name.c_str(),
                memory.private_mb, memory.pss_mb, memory.rss_mb);
  std::printf(
      "| server CPU, %d sessions sitting, over 10 s | %.3f %% of a core | %.3f %% | <= 1 %% |\n", n,
      door.cpu_percent, plain.cpu_percent);
  std::printf(
      "| key to screen through ssh, median / p99 | %.0f us / %.0f us (%zu keys) | %.0f us / "
      "%.0f us | p99 <= 20 ms |\n",
      Percentile(door.key_us, 0.5), Percentile(door.key_us, 0.99), door.key_us.size(),
      Percentile(plain.key_us, 0.5), Percentile(plain.key_us, 0.99));
  return 0;
}
