#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace pc {
namespace {

// Once a termination signal has come, the handlers' removal at the end
// leaves the terminating signals ignored: a second one while the process
// ends cannot turn its exit status 128 + the first into a death by signal.
TEST(Signals, AfterATerminationAnotherOneCannotEndTheProcessBySignal) {
  const pid_t child = fork();
  if (child == 0) {
    InstallSignalHandlers();
    raise(SIGHUP);
    if (!TakeSignals().hangup) _exit(1);
    RemoveSignalHandlers();
    raise(SIGHUP);
    raise(SIGTERM);
    raise(SIGINT);
    _exit(128 + SIGHUP);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

// Without a termination the handlers go back as they were.
TEST(Signals, WithoutATerminationThePreviousHandlersComeBack) {
  const pid_t child = fork();
  if (child == 0) {
    InstallSignalHandlers();
    RemoveSignalHandlers();
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// The kernel's SIGXFSZ at a write past the file size limit and its SIGPIPE
// at a write into a pipe without a reader are that write's error (EFBIG,
// EPIPE), which the program reports as it reports a full disk; the same
// signals sent by another process end the program.
TEST(Signals, AWritesOwnSignalIsItsErrorButTheSameSignalFromOutsideEnds) {
  for (const int sent : {SIGXFSZ, SIGPIPE}) {
    char path[] = "/tmp/signals_test_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      const int signal_fd = InstallSignalHandlers();
      const rlimit none{0, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &none);
      if (write(file, "x", 1) != -1 || errno != EFBIG) _exit(2);
      int unread[2];
      if (pipe(unread) != 0) _exit(2);
      close(unread[0]);
      if (write(unread[1], "x", 1) != -1 || errno != EPIPE) _exit(3);
      if (TakeSignals().terminate || FirstTerminationSignal() != 0) _exit(4);
      [[maybe_unused]] const ssize_t said = write(ready[1], "r", 1);
      pollfd arrived{signal_fd, POLLIN, 0};
      int polled = 0;
      do {
        polled = poll(&arrived, 1, 10000);
      } while (polled < 0 && errno == EINTR);
      if (polled != 1) _exit(5);
      if (!TakeSignals().terminate || FirstTerminationSignal() != sent) _exit(6);
      _exit(0);
    }
    close(file);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writes ended the child";
    kill(child, sent);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    std::remove(path);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(sent) << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sent);
  }
}

}  // namespace
}  // namespace pc
