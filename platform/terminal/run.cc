#include "platform/terminal/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
  TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, CapsFor(EnvironmentOfProcess()));
  if (!backend.Start()) {
    std::fprintf(stderr, "%s: cannot set up the terminal\n", program_invocation_short_name);
    return 1;
  }
  // The speaker through the sound card, or the terminal's bell without one.
  const auto speaker = MakeSoundCardSpeaker(backend.TerminalBellSink());
  backend.SetSpeakerSink(*speaker);
  Machine machine(backend);
  return machine.Run(program);
}

}  // namespace pc
