#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/terminal/margin.h"
#include "platform/terminal/signals.h"
#include "platform/text_screen.h"

namespace pc {
namespace {

constexpr std::string_view PasteOn = "\x1b[?2004h";
constexpr std::string_view PasteOff = "\x1b[?2004l";
// Kitty keyboard: disambiguate (1), alternate keys (4), every key as a report (8).
constexpr std::string_view KittyPush = "\x1b[>13u";
constexpr std::string_view KittyPop = "\x1b[<u";
constexpr std::string_view Queries = "\x1b[?2026$p\x1b[?u";
constexpr std::string_view LinuxUtf8 = "\x1b%G", Linux8Bit = "\x1b%@";
// A version answer later than this after the start is not taken: the
// screen is not redrawn for it once the user may be reading.
constexpr std::int64_t VersionAnswerBudgetNs = 500'000'000;

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

timespec Duration(std::int64_t ns) {
  return {static_cast<time_t>(ns / NsPerSecond), static_cast<long>(ns % NsPerSecond)};
}

// The smallest terminal the PC's screen shows on: 80x24 through a viewport.
constexpr int LeastColumns = ScreenColumns, LeastRows = ScreenRows - 1;

std::string SmallTerminalNotice(int columns, int rows) {
  return "\x1b[0m\x1b[H\x1b[2J\x1b[?25l"
         "This program needs a terminal of at least 80x24 characters; this one is " +
         std::to_string(columns) + "x" + std::to_string(rows) +
         ".\r\nPlease make it larger, or press Ctrl+Alt+B (Ctrl-Break) to leave.";
}

constexpr std::string_view ClearScreen = "\x1b[0m\x1b[H\x1b[2J";

// While the notice shows, no key reaches the PC: nothing is typed blind.
// The terminal's Ctrl-Break (the chord, or SIGINT) is the way out: it ends
// the program as a termination by SIGINT does. True if it came.
bool TakeNoticeInput(std::vector<InputEvent>& events, std::size_t from) {
  bool leave = false;
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].kind != InputEvent::Kind::Break) continue;
    events[i].kind = InputEvent::Kind::Terminate;
    events[i].signal_number = SIGINT;
    leave = true;
  }
  const auto key = [](const InputEvent& event) {
    return event.kind == InputEvent::Kind::Key || event.kind == InputEvent::Kind::ModifierDown;
  };
  events.erase(
      std::remove_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(), key),
      events.end());
  return leave;
}

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd, const TerminalEnvironment& environment)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      environment_(environment),
      caps_(CapsFor(environment)),
      start_ns_(MonotonicNs()) {}

TerminalBackend::~TerminalBackend() {
  Restore();
}

std::int64_t TerminalBackend::NowNs() {
  return MonotonicNs() - start_ns_;
}

int TerminalBackend::DirectoryFd() {
  return AT_FDCWD;
}

// Do the keys come from the terminal we draw on? Only then can it answer
// our queries: the answers of another terminal go where nobody reads them,
// and its line discipline would echo them onto the screen.
namespace {
bool SameTerminal(int in_fd, int out_fd) {
  struct stat in {};
  struct stat out {};
  return fstat(in_fd, &in) == 0 && fstat(out_fd, &out) == 0 && in.st_rdev == out.st_rdev;
}
}  // namespace

bool TerminalBackend::Start() {
  if (tcgetattr(in_fd_, &saved_modes_) != 0) return false;
  if (!SameTerminal(in_fd_, out_fd_)) caps_.answers_queries = false;
  signal_fd_ = InstallSignalHandlers();
  started_ = true;
  ReadSize();
  TakeOver();
  return true;
}

// Is our process group the terminal's foreground job? Only then may the
// terminal's modes be touched (from the background that stops us again).
bool TerminalBackend::Foreground() const {
  const pid_t foreground = tcgetpgrp(in_fd_);
  return foreground < 0 || foreground == getpgrp();
}

void TerminalBackend::TakeOver() {
  EnterRawMode();
  SendStartSequences();
  taken_ = true;
  ArmCrashRestore();
}

void TerminalBackend::ArmCrashRestore() {
  SetCrashRestore(out_fd_, saved_modes_, HandBackSequence(nullptr));
}

// Raw mode: every byte as it is typed, no signals from keys (Ctrl-C is the
// PC's key 3), no flow control, output bytes as we send them. Keys typed
// ahead (before the start, or while stopped) stay queued for the program.
void TerminalBackend::EnterRawMode() {
  termios raw = saved_modes_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd_, TCSADRAIN, &raw);
}

// Is the terminal still in our raw mode (a shell may have reset it while we
// were stopped without a word)?
bool TerminalBackend::InRawMode() const {
  termios now{};
  termios raw = saved_modes_;
  cfmakeraw(&raw);
  return tcgetattr(in_fd_, &now) == 0 && now.c_lflag == raw.c_lflag && now.c_iflag == raw.c_iflag &&
         now.c_oflag == raw.c_oflag;
}

void TerminalBackend::SendStartSequences() {
  std::string start;
  if (caps_.linux_console) start += LinuxUtf8;
  start += PasteOn;
  if (caps_.answers_queries) {
    start += Queries;
    if (!version_taken_) start += VersionQuery;
  }
  // The keyboard mode is a stack on the terminal: pushed once per take-over.
  if (kitty_offered_) start += KittyPush;
  kitty_pushed_ = kitty_offered_;
  Write(start);
}

// The bytes that hand the terminal back: cursor at the PC's cursor (or below
// the screen when it is not known), colours reset, the cursor visible in the
// terminal's own shape, paste and keyboard reports off.
std::string TerminalBackend::HandBackSequence(const HardwareCursor* cursor) const {
  // The notice never stays: the screen is cleared of it, the cursor home.
  std::string bytes = notice_shown_ ? std::string(ClearScreen) : ClearMargin(caps_);
  if (notice_shown_) {
    bytes += "\x1b[H";
  } else if (cursor != nullptr) {
    TerminalState unknown;
    bytes += CursorMove(unknown, std::clamp(cursor->row - viewport_.top, 0, viewport_.rows - 1),
                        std::clamp(cursor->column, 0, ScreenColumns - 1));
  } else {
    bytes += "\x1b[25H\r\n";
  }
  bytes += "\x1b[0m\x1b[?25h";
  bytes += DefaultCursorShape(caps_);
  bytes += PasteOff;
  if (kitty_pushed_) bytes += KittyPop;
  if (caps_.console_back_to_8bit) bytes += Linux8Bit;
  return bytes;
}

void TerminalBackend::Restore() {
  if (!started_) return;
  started_ = false;
  // What is set is undone, and only from the foreground: a job ended while
  // in the background leaves the terminal to whoever has it now.
  if (taken_ && !background_) HandBack();
  ClearCrashRestore();
  RemoveSignalHandlers();
}

// The terminal as it was found, with the cursor at the PC's cursor. After a
// hangup the terminal may still be there, or gone: the hand-back is tried
// without waiting on it.
void TerminalBackend::HandBack() {
  const std::string bytes =
      HandBackSequence(last_display_ != nullptr ? &last_display_->Cursor() : nullptr);
  if (hung_up_) {
    WriteWithoutBlocking(bytes);
    tcsetattr(in_fd_, TCSANOW, &saved_modes_);
  } else {
    Write(bytes);
    tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
  }
  taken_ = false;
  kitty_pushed_ = false;
  ClearCrashRestore();
}

void TerminalBackend::Write(std::string_view bytes) {
  while (!bytes.empty() && !hung_up_) {
    const ssize_t written = write(out_fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd out{out_fd_, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    if (written <= 0) {
      hung_up_ = true;  // the terminal is gone
      SetCrashRestoreSilent();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Writes through a description of the terminal of our own that never blocks
// (the shared one keeps its flags), giving up after a second without room
// and at once when the terminal is gone; nothing is reported.
void TerminalBackend::WriteWithoutBlocking(std::string_view bytes) {
  constexpr int Flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string path = "/proc/self/fd/" + std::to_string(out_fd_);
  int fd = open(path.c_str(), Flags);
  if (fd < 0 && errno == ENOENT) {
    const char* name = ttyname(out_fd_);  // no /proc: the terminal's own name
    if (name != nullptr) fd = open(name, Flags);
  }
  if (fd < 0) return;
  const std::int64_t give_up_ns = MonotonicNs() + NsPerSecond;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno != EAGAIN || MonotonicNs() >= give_up_ns) break;
    pollfd out{fd, POLLOUT, 0};
    poll(&out, 1, 50);
  }
  close(fd);
}

void TerminalBackend::ReadSize() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    caps_.columns = size.ws_col;
    caps_.rows = size.ws_row;
  }
  too_small_ = caps_.columns < LeastColumns || caps_.rows < LeastRows;
  notice_shown_ = false;
  state_.known = false;
  // A crash hands back what shows: the PC's screen until a notice is drawn.
  if (taken_) ArmCrashRestore();
}

void TerminalBackend::Repaint() {
  state_ = TerminalState();
  notice_shown_ = false;
  if (last_display_ != nullptr) Present(*last_display_);
}

bool TerminalBackend::BlinkVisible(std::int64_t now_ns) const {
  return (now_ns / BlinkHalfPeriodNs) % 2 == 0;
}

// The rows a terminal one row short shows: 1-24, or 2-25 when the cursor
// is on row 25, or the latest change is lower and fits there (as tmux shows
// a larger window to a smaller client).
void TerminalBackend::FollowChanges(const Display& display) {
  const std::uint8_t* memory = display.Current().Data();
  if (memory_shown_.size() == ShownBytes) {
    int first = -1, last = -1;
    for (int row = 0; row < ScreenRows; ++row) {
      if (std::memcmp(memory + row * RowBytes, memory_shown_.data() + row * RowBytes, RowBytes) ==
          0) {
        continue;
      }
      if (first < 0) first = row;
      last = row;
    }
    if (first >= 0) {
      change_first_ = first;
      change_last_ = last;
    }
  }
  memory_shown_.assign(memory, memory + ShownBytes);
  viewport_ = Viewport();
  if (caps_.rows >= ScreenRows) return;
  viewport_.rows = ScreenRows - 1;
  const HardwareCursor& cursor = display.Cursor();
  const bool cursor_shown = cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows;
  if (cursor_shown && cursor.row == ScreenRows - 1) {
    viewport_.top = 1;
  } else if (!(cursor_shown && cursor.row == 0)) {
    viewport_.top = change_first_ >= 1 && change_last_ == ScreenRows - 1 ? 1 : 0;
  }
}

void TerminalBackend::Present(const Display& display) {
  last_display_ = &display;
  RingDueBells(NowNs());
  FollowChanges(display);
  if (hung_up_ || !taken_ || background_) return;
  if (too_small_) {
    if (!notice_shown_) {
      Write(SmallTerminalNotice(caps_.columns, caps_.rows));
      notice_shown_ = true;
      ArmCrashRestore();  // a crash clears the notice away, as every end does
    }
    state_ = TerminalState();
    return;
  }
  const Frame frame = FrameThrough(FrameOf(display, caps_, BlinkVisible(NowNs())), viewport_);
  frame_blinks_ = frame.blinks;
  Write(RenderFrame(state_, frame, caps_));
  decoder_.Prepare();  // after the first frame, which must not wait for it
}

// What the first frame went without, read once it is out: TERM's terminfo
// entry and the locale whose name said UTF-8. The screen is drawn again only
// where they change its colours or characters. No input has been taken
// yet, so the input's character set is set here too.
void TerminalBackend::ReadTheRestOfTheEnvironment() {
  if (rest_read_ || last_display_ == nullptr) return;
  rest_read_ = true;
  bool redraw = false;
  if (ReadTheRest(environment_)) {
    const TerminalCaps read = CapsAfterReading(caps_, environment_);
    redraw = read.colour != caps_.colour || read.charset != caps_.charset;
    caps_ = read;
    if (taken_) ArmCrashRestore();  // the Linux console's hand-back may differ
  }
  decoder_.SetInputCodeset(caps_.locale_charset->Codeset());
  if (redraw) Repaint();
}

void TerminalBackend::RingDueBells(std::int64_t now_ns) {
  if (bell_.TakeDue(now_ns) && taken_ && !background_) Write("\a");
}

std::int64_t TerminalBackend::NextWakeNs(std::int64_t deadline_ns) const {
  std::int64_t wake = std::min({deadline_ns, decoder_.FlushDeadlineNs(), bell_.NextDueNs()});
  if (const std::int64_t sound_due = speaker_->DueNs(); sound_due != NoDeadline) {
    wake = std::min(wake, sound_due - start_ns_);
  }
  if (frame_blinks_ && !too_small_) {
    const std::int64_t now = MonotonicNs() - start_ns_;
    wake = std::min(wake, (now / BlinkHalfPeriodNs + 1) * BlinkHalfPeriodNs);
  }
  return wake;
}

void TerminalBackend::WaitForEvents(std::int64_t deadline_ns, std::vector<InputEvent>& events) {
  ReadTheRestOfTheEnvironment();  // once the first frame is out
  const std::size_t before = events.size();
  bool blink_phase = BlinkVisible(NowNs());
  for (;;) {
    if (last_display_ != nullptr && !held_input_.empty()) FeedInput(events);
    const std::int64_t now = NowNs();
    // Keys held back until the first frame are in hand now: a look at the
    // terminal only, no sleep before they reach the PC. Else the wake may be
    // far in the past (a poll), or nothing is due at all (a key wait, a loop
    // of polls): then the sleep lasts until input or a signal.
    const std::int64_t wake = events.size() > before ? now : NextWakeNs(deadline_ns);
    const timespec timeout = Duration(wake > now ? wake - now : 0);
    pollfd fds[3] = {{input_closed_ ? -1 : in_fd_, POLLIN, 0},
                     {signal_fd_, POLLIN, 0},
                     {speaker_->NewsFd(), POLLIN, 0}};
    const int ready = ppoll(fds, 3, wake == NoDeadline ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput(events);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) HandleSignals(events);

    const std::int64_t after = NowNs();
    // The sound card's news: sounds it could not play become the terminal's bells.
    if ((ready > 0 && (fds[2].revents & POLLIN) != 0) || speaker_->DueNs() - start_ns_ <= after) {
      speaker_->Look();
    }
    if (decoder_.FlushDeadlineNs() <= after) decoder_.Flush(after, events);
    RingDueBells(after);
    if (frame_blinks_ && BlinkVisible(after) != blink_phase && last_display_ != nullptr) {
      blink_phase = BlinkVisible(after);
      Present(*last_display_);
    }
    if (too_small_ && TakeNoticeInput(events, before)) ending_on_signal_ = true;
    if (events.size() > before || after >= deadline_ns) return;
  }
}

void TerminalBackend::ReadInput(std::vector<InputEvent>& events) {
  char bytes[4096];
  const ssize_t got = read(in_fd_, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    LoseTerminal(events);
    return;
  }
  // Bytes that come before the first frame (a quick terminal's answers to
  // the start-up queries, keys typed at once) wait until it is out, so that
  // the decoder's set-up never delays it.
  held_input_.append(bytes, static_cast<std::size_t>(got));
  if (last_display_ != nullptr) FeedInput(events);
}

void TerminalBackend::FeedInput(std::vector<InputEvent>& events) {
  decoder_.Feed(held_input_, NowNs(), events);
  held_input_.clear();
  TakeReplies();
}

// Turns on what the terminal's answers to the start-up queries offered.
void TerminalBackend::TakeReplies() {
  const TerminalReplies& replies = decoder_.Replies();
  if (replies.synchronized_update) caps_.synchronized_update = true;
  if (!replies.version.empty() && !version_taken_) {
    version_taken_ = true;
    const TerminalCaps refined = CapsAfterVersion(caps_, replies.version);
    const bool redraw = refined.colour != caps_.colour || refined.blink != caps_.blink ||
                        refined.erase_keeps_colour != caps_.erase_keeps_colour;
    if (NowNs() <= VersionAnswerBudgetNs) {
      caps_ = refined;
      if (redraw) Repaint();
    }
  }
  if (replies.kitty_keyboard && !kitty_offered_) {
    kitty_offered_ = true;
    if (taken_ && !hung_up_ && !background_) {
      Write(KittyPush);
      kitty_pushed_ = true;
      ArmCrashRestore();
    }
  }
}

// The input went away under us: end the program as a hangup does. The
// output may be another terminal that is still there; it gets the hand-back.
void TerminalBackend::LoseTerminal(std::vector<InputEvent>& events) {
  input_closed_ = true;
  hung_up_ = true;
  ending_on_signal_ = true;
  SetCrashRestoreSilent();
  events.push_back({InputEvent::Kind::Terminate, {}, SIGHUP, NowNs()});
}

void TerminalBackend::HandleSignals(std::vector<InputEvent>& events) {
  SignalsArrived signals = TakeSignals();
  const std::int64_t now = NowNs();
  if (signals.stop && !hung_up_) {
    // The terminal goes back to the shell while we are stopped.
    if (taken_ && !background_ && Foreground()) HandBack();
    StopProcess();
    const SignalsArrived later = TakeSignals();  // what came while we were stopped
    signals.terminate = signals.terminate || later.terminate;
    signals.hangup = signals.hangup || later.hangup;
    signals.interrupt = signals.interrupt || later.interrupt;
    signals.resume = true;
  }
  if (signals.hangup) {
    hung_up_ = true;
    SetCrashRestoreSilent();
  }
  if (signals.terminate || signals.hangup) {
    // A termination ends the program; pending while stopped, it ends it
    // where it is, without taking the terminal again.
    ending_on_signal_ = true;
    const int first = FirstTerminationSignal();
    events.push_back({InputEvent::Kind::Terminate, {}, first != 0 ? first : SIGTERM, now});
    if (signals.resume) background_ = !Foreground();
    return;
  }
  if (signals.interrupt) events.push_back({InputEvent::Kind::Break, {}, 0, now});
  if (hung_up_) return;
  if (signals.resume) Resume();
  if ((signals.resume || signals.resize) && taken_ && !background_) {
    ReadSize();
    Repaint();
  }
}

// Continued: in the foreground, what the stop handed back is set again (and
// raw mode if a shell reset it meanwhile); in the background nothing is
// touched until a later continue brings us to the foreground.
void TerminalBackend::Resume() {
  background_ = !Foreground();
  if (background_) return;
  if (!taken_) {
    TakeOver();
  } else if (!InRawMode()) {
    EnterRawMode();
  }
}

// At a normal end the bells still waiting ring out (a second of them at
// most); after a termination signal, or a second signal during that tail,
// none is waited for.
void TerminalBackend::Finish(const Display& display, int /*exit_code*/) {
  Present(display);
  speaker_->End();
  if (ending_on_signal_) bell_.Drop();
  while (bell_.Queued() > 0 && !hung_up_) {
    const std::int64_t wait_ns = bell_.NextDueNs() - NowNs();
    if (wait_ns > 0) {
      const timespec pause = Duration(wait_ns);
      pollfd signal{signal_fd_, POLLIN, 0};
      if (ppoll(&signal, 1, &pause, nullptr) > 0) break;
    }
    RingDueBells(NowNs());
  }
  Restore();
}

}  // namespace pc
