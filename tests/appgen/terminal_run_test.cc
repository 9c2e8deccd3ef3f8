// The real tormex in a pseudo-terminal, typed at through the whole form:
// the application file it writes is the one the scripted run writes, with an
// argument on its command line that it ignores.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/appgen/tormex_run.h"

namespace appgen {
namespace {

const std::vector<std::string> Keys = {"x",
                                       "\r",
                                       "Dustycrumb\r",
                                       "John\x7fny\r",
                                       "5551234567\r",
                                       "KoVAX crew\r",
                                       "\r",
                                       "123\r",
                                       "4567\r",
                                       "8pm\r",
                                       " "};

// Reads what the program shows for a while, so that it never blocks on
// output; returns how many bytes came.
std::size_t Drain(int master, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  std::size_t total = 0;
  while (std::chrono::steady_clock::now() < until) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      // The program has let go of the terminal.
      std::this_thread::sleep_until(until);
      break;
    }
    total += static_cast<std::size_t>(n);
  }
  return total;
}

// Waits until the title screen has been drawn: the terminal is in raw mode
// by then, so that no key is taken by the line discipline.
bool WaitForTheTitleScreen(int master) {
  constexpr std::size_t TitleBytes = 1500;
  std::size_t shown = 0;
  for (int i = 0; i < 100 && shown < TitleBytes; ++i) shown += Drain(master, 50);
  return shown >= TitleBytes;
}

TEST(TormexInATerminal, TheFormTypedInATerminalWritesTheSameFile) {
  char pattern[] = "/tmp/tormex_pty_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    // It reads no command line: an argument is ignored, as on the PC.
    execl(TORMEX_PATH, "tormex", "tormex.app", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitForTheTitleScreen(master));
  Drain(master, 100);
  for (const std::string& keys : Keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    Drain(master, 60);
  }
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) Drain(master, 25);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "tormex did not end";
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  TormexRun scripted;
  double t = 1;
  for (std::string keys : Keys) {
    std::replace(keys.begin(), keys.end(), '\x7f', '\b');  // the terminal's Backspace
    scripted.backend.TypeAt(pc::Seconds(t++), keys);
  }
  scripted.Go();
  ASSERT_EQ(scripted.exit_code, 0);

  std::ifstream in(directory + "/tormex.app", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, scripted.File("tormex.app"));
  EXPECT_NE(written.find("Real Name: Johny\r\n"), std::string::npos);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace appgen
