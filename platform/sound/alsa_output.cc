#include "platform/sound/alsa_output.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/shared_library.h"

namespace pc::sound {

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// About four buffers queued in the card: short enough that a sound starts
// promptly, long enough that a late wake of the thread does not break it.
constexpr unsigned LatencyUs = 20'000;

// The library's functions that the stream needs, looked up by name.
struct AlsaLibrary {
  void* handle = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) set_params = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;

  template <typename Function>
  bool Find(Function& function, const char* name) {
    return FindFunction(handle, function, name);
  }
  bool Load() {
    handle = OpenSharedLibrary("libasound.so.2");
    return handle != nullptr && Find(open, "snd_pcm_open") &&
           Find(set_params, "snd_pcm_set_params") && Find(writei, "snd_pcm_writei") &&
           Find(recover, "snd_pcm_recover") && Find(drop, "snd_pcm_drop") &&
           Find(close, "snd_pcm_close") && Find(set_error_handler, "snd_lib_error_set_handler");
  }
};

void DropAlsaLine(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                  const char* /*format*/, ...) {}

// Standard error points at /dev/null while the device opens: the sound
// server's and plugins' own libraries print their complaints there, which is
// the screen the program is on. This runs on the sound thread; it is safe
// because the program's thread never writes to standard error while the
// terminal is taken over, and dup2 swaps the descriptor in one step.
class MutedStandardError {
 public:
  MutedStandardError() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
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

class AlsaOutput final : public PcmOutput {
 public:
  AlsaOutput(const AlsaLibrary& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
  // What is queued is the silence after the last sound: dropped, not played out.
  ~AlsaOutput() override {
    alsa_.drop(pcm_);
    alsa_.close(pcm_);
  }
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  bool Write(std::span<const std::int16_t> samples) override {
    while (!samples.empty()) {
      const snd_pcm_sframes_t written = alsa_.writei(pcm_, samples.data(), samples.size());
      if (written == -EAGAIN) continue;
      if (written < 0) {
        // A late buffer (an underrun) or a suspend: start the stream again.
        if (alsa_.recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        continue;
      }
      samples = samples.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }

 private:
  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<PcmOutput> OpenAlsaOutput() {
  // Loaded once and kept: a library is not unloaded while its plugins may
  // still have threads of their own.
  static AlsaLibrary alsa;
  static const bool loaded = alsa.Load();
  if (!loaded) return nullptr;
  const MutedStandardError muted;
  alsa.set_error_handler(DropAlsaLine);
  snd_pcm_t* pcm = nullptr;
  if (alsa.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (alsa.set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1,
                      LatencyUs) < 0) {
    alsa.close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaOutput>(alsa, pcm);
}

}  // namespace pc::sound
