#include "platform/terminal/run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>

#include "platform/sound/sound_card_speaker.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_caps.h"

namespace pc {

int RunInTerminal(const std::function<void()>& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n",
                 program_invocation_short_name);
    return 1;
  }
  // A write past the file size limit (ulimit -f) comes back short, as on a
  // full disk, instead of killing the program (while the terminal is taken
  // the back end's handler tells that write's signal from another's kill).
  std::signal(SIGXFSZ, SIG_IGN);
  TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, EnvironmentOfProcess());
  if (!backend.Start()) {
    std::fprintf(stderr, "%s: cannot set up the terminal\n", program_invocation_short_name);
    return 1;
  }
  // The speaker through the sound card, or the terminal's bell without one.
  const auto speaker = MakeSoundCardSpeaker(backend.TerminalBellSink());
  backend.SetSpeakerSink(*speaker);
  Machine machine(backend);
  int status = 1;
  try {
    status = machine.Run(program);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, failure.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped on an unknown failure\n", program_invocation_short_name);
  }
  // Said once the terminal is handed back, where the user can read it.
  if (const std::string_view locale = backend.MissingLocale(); !locale.empty()) {
    std::fprintf(stderr, "%s: the locale %.*s is not installed; the C locale was used instead\n",
                 program_invocation_short_name, static_cast<int>(locale.size()), locale.data());
  }
  return status;
}

}  // namespace pc
