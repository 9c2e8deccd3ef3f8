#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "platform/cp437.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_facts.h"

namespace pc {
namespace {

// The page's side (page/pc_page.js): each call goes to a function that the
// page set on the module.
EM_JS(void, PagePresent,
      (const std::uint8_t* cells, int mono, int row, int column, int visible, int half_block),
      { Module["pcPresent"](cells, mono, row, column, visible, half_block); });
EM_JS(void, PageFinish, (int exit_code), { Module["pcFinish"](exit_code); });
EM_JS(void, PageSound, (int kind, int tone_hz), { Module["pcSound"](kind, tone_hz); });
// Fills code, key (NUL-terminated UTF-8) and flags with the oldest queued
// input and returns its page time in ms, or -1 when nothing is queued.
EM_JS(double, PageTakeInput, (char* code, int code_size, char* key, int key_size, int* flags),
      { return Module["pcTakeInput"](code, code_size, key, key_size, flags); });
// Yields to the browser until input is queued, the page time reaches
// deadline_ms (negative: no deadline), or the tab is shown again.
EM_ASYNC_JS(void, PageWait, (double deadline_ms), { await Module["pcWait"](deadline_ms); });

// The bits of PageTakeInput's flags.
constexpr int FlagShift = 1, FlagCtrl = 2, FlagAlt = 4, FlagAltGraph = 8, FlagNumLock = 16,
              FlagPasted = 32, FlagStop = 64;
enum class SoundKind : int { Bell = 0, ToneOn = 1, ToneOff = 2 };

}  // namespace

WebBackend::WebBackend() {
  mkdir(WebDirectory, 0777);
  directory_fd_ = open(WebDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  StartPage();
  start_ms_ = emscripten_get_now();
}

WebBackend::~WebBackend() {
  if (directory_fd_ >= 0) close(directory_fd_);
}

std::int64_t WebBackend::NsOfPageTime(double page_ms) const {
  return std::max<std::int64_t>(0, std::llround((page_ms - start_ms_) * 1e6));
}

std::int64_t WebBackend::NowNs() {
  return NsOfPageTime(emscripten_get_now());
}

void WebBackend::TakeInput(std::vector<InputEvent>& events) {
  char code[32];
  char key[32];
  int flags = 0;
  for (double at_ms; (at_ms = PageTakeInput(code, sizeof code, key, sizeof key, &flags)) >= 0;) {
    // Never earlier than the clock ticks already dispatched.
    const std::int64_t time_ns = std::min(NsOfPageTime(at_ms), NowNs());
    std::optional<InputEvent> event;
    if ((flags & FlagStop) != 0) {
      // The page's Stop, where Ctrl-Break did not end the program: it ends
      // as on a termination signal, its files closed.
      event = InputEvent{InputEvent::Kind::Terminate, {}, SIGTERM, time_ns};
    } else if ((flags & FlagPasted) != 0) {
      std::size_t pos = 0;
      if (const auto character = DecodeUtf8(key, pos)) {
        event = EventForPastedCharacter(*character, time_ns);
      }
    } else {
      const DomModifiers modifiers{(flags & FlagShift) != 0, (flags & FlagCtrl) != 0,
                                   (flags & FlagAlt) != 0, (flags & FlagAltGraph) != 0,
                                   (flags & FlagNumLock) != 0};
      event = EventForDomKey(code, key, modifiers, time_ns);
    }
    if (event) events.push_back(*event);
  }
}

void WebBackend::WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) {
  const std::size_t before = events.size();
  TakeInput(events);
  while (events.size() == before && deadline_ns > NowNs()) {
    const double deadline_ms =
        deadline_ns == NoDeadline ? -1.0 : start_ms_ + static_cast<double>(deadline_ns) / 1e6;
    PageWait(deadline_ms);
    TakeInput(events);
  }
}

void WebBackend::Present(const Display& display) {
  const HardwareCursor& cursor = display.Cursor();
  PagePresent(display.Current().Data(), display.Mode() == ModeMonochrome ? 1 : 0, cursor.row,
              cursor.column, cursor.visible ? 1 : 0,
              cursor.shape == CursorShape::HalfBlock ? 1 : 0);
}

void WebBackend::Finish(const Display& display, int exit_code) {
  Present(display);
  PageFinish(exit_code);
}

void WebBackend::Bell() {
  PageSound(static_cast<int>(SoundKind::Bell), 0);
}
void WebBackend::ToneOn(std::uint16_t tone_hz) {
  PageSound(static_cast<int>(SoundKind::ToneOn), tone_hz);
}
void WebBackend::ToneOff() {
  PageSound(static_cast<int>(SoundKind::ToneOff), 0);
}

}  // namespace pc
