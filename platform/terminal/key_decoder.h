// Bytes from the terminal decoded into the PC's input events. The bytes are
// framed and decoded by termpaint's input parser, fed by our own poll loop;
// this never reads a file descriptor or a clock: the caller says what time
// it is, and when the wait for the rest of a sequence is over a lone Esc is
// an Esc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/input_charset.h"

struct termpaint_input_;
struct termpaint_event_;

namespace pc {

struct TermpaintLibrary;

// What the terminal said in answer to our start-up queries.
struct TerminalReplies {
  bool kitty_keyboard = false;       // it speaks the kitty keyboard protocol
  bool synchronized_update = false;  // it knows mode 2026
  std::string version;               // its name and version, "XTerm(379)"; empty until it says
};

class KeyDecoder {
 public:
  // How long bytes that might start a longer sequence are held back.
  static constexpr std::int64_t EscTimeoutNs = 40'000'000;

  KeyDecoder() = default;
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // The character set that the terminal's bytes come in (the locale's).
  void SetInputCodeset(std::string_view codeset) { input_charset_ = InputCharset(codeset); }

  // Opens termpaint and sets the parser up (about a millisecond's work), if
  // not yet done: the back end does it once the first frame is out; the
  // first input does it otherwise. Throws std::runtime_error if the library
  // cannot be opened; input is then dropped.
  void Prepare();
  // Takes bytes from the terminal and appends the events they complete.
  void Feed(std::string_view bytes, std::int64_t now_ns, std::vector<InputEvent>& events);
  // When the bytes held back must be taken as they are; NoDeadline if none.
  std::int64_t FlushDeadlineNs() const;
  // Takes the held-back bytes as they are: a lone Esc is the Esc key.
  void Flush(std::int64_t now_ns, std::vector<InputEvent>& events);

  const TerminalReplies& Replies() const { return replies_; }

 private:
  // A terminal's string that the parser does not frame itself (PM, SOS):
  // none, only its introducer so far, or more.
  enum class String { None, Introduced, Open };

  static void OnEvent(void* self, termpaint_event_* event);
  static bool OnToken(void* self, const char* data, unsigned length, bool overflow);
  void NewParser();
  void AddData(std::string_view bytes);
  bool TakeToken(std::string_view token);
  bool TakeInString(std::string_view token);
  void EndString();
  bool TakeKittyKey(std::string_view sequence);
  void TakeCharacter(std::string_view text, int modifier);
  void TakeKey(std::string_view name, int modifier);
  void TakePaste(std::string_view bytes, bool final);

  const TermpaintLibrary* termpaint_ = nullptr;
  termpaint_input_* input_ = nullptr;
  std::vector<InputEvent>* events_ = nullptr;  // where the feed's events go
  std::int64_t now_ns_ = 0;
  std::int64_t held_since_ns_ = NoDeadline;
  int held_bytes_ = 0;  // by the parser, as it said after the last feed
  // The wait's end is being fed: its tokens past the bytes held are its own.
  bool flushing_ = false;
  int held_left_ = 0;  // bytes held before it, not yet framed in tokens
  String string_ = String::None;
  char string_introducer_ = 0;  // '^' or 'X', after the Esc
  std::string paste_;           // pasted bytes not yet a whole character
  bool paste_after_cr_ = false;
  TerminalReplies replies_;
  InputCharset input_charset_{"UTF-8"};
};

}  // namespace pc
