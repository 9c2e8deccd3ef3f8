// Bytes from the terminal decoded into the PC's input events. The bytes are
// framed and decoded by termpaint's input parser, fed by our own poll loop;
// this never reads a file descriptor, and a lone Esc is an Esc once the
// caller says the wait for the rest of a sequence is over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/input_charset.h"
#include "platform/terminal/parsed_tokens.h"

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

  // Whether the parser's answer for a token is kept and given again when the
  // token comes again (the fast way, the same events), or every token is
  // looked up afresh (the reference the tests compare the fast way with).
  enum class TokenAnswers { Kept, Fresh };

  explicit KeyDecoder(TokenAnswers answers = TokenAnswers::Kept);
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
  // Bytes held back as the possible start of a longer sequence.
  int HeldBytes() const { return held_bytes_; }

 private:
  static void OnEvent(void* self, termpaint_event_* event);
  static bool OnRawSequence(void* self, const char* data, unsigned length, bool overflow);
  static bool OnAskedSequence(void* self, const char* data, unsigned length, bool overflow);
  bool TakeToken(std::string_view token);
  void Take(const ParsedEvent& event);
  void NoteAnswer(std::string_view token);
  void KeepKeys(std::string_view token, std::size_t first_key);
  void TakeAnswer(const TokenAnswer& answer);
  void TakeEvents(const TokenAnswer& answer);
  void GiveAgain(const InputEvent& key);
  void KeepAnswer();
  bool TakeKittyKey(std::string_view sequence);
  void TakePaste(std::string_view bytes, bool final);
  void AddData(std::string_view bytes);
  void GiveParser(std::string_view bytes);
  void KeepEscAside();
  bool TakeAfterEsc(std::string_view token, bool parser_has_token);
  bool AskAfterEsc(std::string_view token, bool parser_has_token);
  void Reset();
  using RawFilter = bool (*)(void* self, const char* data, unsigned length, bool overflow);
  termpaint_input_* NewParser(RawFilter filter);
  void SetSparePaste(bool open);

  const TermpaintLibrary* termpaint_ = nullptr;
  termpaint_input_* input_ = nullptr;
  // When answers are kept, a second parser in the other paste state: a kept
  // answer that opens or ends a paste hands the bytes on to it, as the
  // parser itself has no way to have a paste opened from outside.
  termpaint_input_* spare_ = nullptr;
  bool parser_in_paste_ = false, spare_in_paste_ = false;
  bool opening_paste_ = false;
  std::vector<InputEvent>* events_ = nullptr;
  std::int64_t now_ns_ = 0;
  std::int64_t held_since_ns_ = NoDeadline;
  int held_bytes_ = 0;  // by the parser, as it said after the last feed
  // Bytes given to the parser since it last held none that it has not framed
  // in a token yet; not known after an overflow dropped some.
  int unframed_bytes_ = 0;
  bool unframed_known_ = true;
  char last_byte_ = 0;  // the last byte given to the parser
  // A lone Esc before another Esc: the parser keeps it aside to see whether
  // the token after it makes one key with it (Alt with a key). When answers
  // are kept, the decoder keeps it aside itself, and the parser drops it.
  bool esc_aside_ = false;
  bool dropping_esc_ = false;
  // A parser of the decoder's own, asked once what a lone Esc and the token
  // after it make: how far it has got, and what it found.
  enum class Asked { PasteStart, Esc, Token, Rest };
  bool asking_ = false;
  Asked asked_ = Asked::Rest;
  std::size_t asked_token_bytes_ = 0;
  bool asked_takes_token_ = false;
  bool asked_joined_ = false;
  std::string joined_;  // the Esc and the token after it
  std::string paste_;   // pasted bytes not yet a whole character
  bool paste_after_cr_ = false;
  TerminalReplies replies_;
  InputCharset input_charset_{"UTF-8"};
  std::string converted_;  // the bytes of one feed in UTF-8
  // The parser's answers so far, and the one it is giving.
  bool keep_answers_ = true;
  ParsedTokens answers_;
  bool in_paste_ = false;  // as the parser has it: its answers depend on it
  bool answering_ = false;
  bool flushing_ = false;  // the resync answer is being fed
  int held_left_ = 0;      // bytes held before it, not yet framed in tokens
  std::string answered_token_;
  bool answered_in_paste_ = false;
  std::vector<ParsedEvent> answer_;
};

}  // namespace pc
