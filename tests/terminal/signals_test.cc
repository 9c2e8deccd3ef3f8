#include "platform/terminal/signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

}  // namespace
}  // namespace pc
