#include "platform/sound/sound_device.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <span>

namespace pc::sound {

namespace {

void FillStream(void* userdata, Uint8* stream, int length_bytes) {
  auto* renderer = static_cast<SpeakerRenderer*>(userdata);
  const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                    static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t));
  renderer->Fill(SteadyNowNs(), out);
}

void DropLogLine(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                 const char* /*message*/) {}

void DropAlsaLine(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                  const char* /*format*/, ...) {}

// The sound libraries write their complaints (no card, no server, a late
// buffer) to standard error, which is the screen the program is on.
// The audio library's own log goes nowhere, and so does ALSA's.
void HushLibraryLogs() {
  SDL_LogSetOutputFunction(DropLogLine, nullptr);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) {
    reinterpret_cast<SetHandler>(set)(DropAlsaLine);
  }
  dlclose(alsa);
}

// Standard error points at /dev/null while the libraries look for a card,
// so that whatever they print while connecting never reaches the screen.
class MutedStandardError {
 public:
  MutedStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~MutedStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  MutedStandardError(const MutedStandardError&) = delete;
  MutedStandardError& operator=(const MutedStandardError&) = delete;

 private:
  int saved_;
};

// Lets the audio library go, with its hints, once nothing of it is in use.
void ReleaseLibrary() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ForgetThread() { SDL_TLSCleanup(); }

std::unique_ptr<SoundDevice> SoundDevice::Open(SpeakerRenderer& renderer) {
  const MutedStandardError muted;
  // The terminal's own signal handling ends the program; the library must
  // not take the signals over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  HushLibraryLogs();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReleaseLibrary();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = SampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = BufferFrames;
  wanted.callback = FillStream;
  wanted.userdata = &renderer;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (id == 0) {
    ReleaseLibrary();
    return nullptr;
  }
  SDL_PauseAudioDevice(id, 0);
  return std::unique_ptr<SoundDevice>(new SoundDevice(id));
}

SoundDevice::~SoundDevice() {
  SDL_CloseAudioDevice(id_);
  ReleaseLibrary();
}

}  // namespace pc::sound
