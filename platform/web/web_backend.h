// The browser back end: the canvas, the page's keys and paste, Web Audio
// and the in-memory file system, under Emscripten's Asyncify. The one
// blocking call hands control back to the browser until a key, the
// deadline, or the tab being shown again; nothing runs in between.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace pc {

// The folder of the in-memory file system that the program's files live in.
constexpr const char* WebDirectory = "/pc";

class WebBackend : public Backend {
 public:
  WebBackend();
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  std::int64_t NowNs() override;
  void WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) override;
  void Present(const Display& display) override;
  void Finish(const Display& display, int exit_code) override;
  int DirectoryFd() override { return directory_fd_; }
  void Bell() override;
  void ToneOn(std::uint16_t tone_hz) override;
  void ToneOff() override;

 private:
  // Takes in what the page has queued: keys, pasted characters.
  void TakeInput(std::vector<InputEvent>& events);
  std::int64_t NsOfPageTime(double page_ms) const;

  double start_ms_ = 0;  // the page's clock (performance.now) at the program's start
  int directory_fd_ = -1;
};

}  // namespace pc
