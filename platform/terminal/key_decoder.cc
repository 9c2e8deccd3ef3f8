#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/cp437.h"
#include "platform/terminal/key_map.h"
#include "platform/terminal/termpaint_library.h"

namespace pc {
namespace {

constexpr int TermpaintShift = 1, TermpaintCtrl = 2, TermpaintAlt = 4;
constexpr int SynchronizedUpdateMode = 2026;

// The device status report's answer: after bytes held back, it tells the
// parser that nothing more belongs to them (termpaint's own resync).
constexpr std::string_view ResyncAnswer = "\x1b[0n";
// A byte that the parser frames with a lone Esc before it as Alt with a
// letter, without a look through its table: the decoder drops the two.
constexpr std::string_view EscDrop = "x";
// What starts a paste; and the start of a sequence, which ends any token
// before it, however the parser framed it.
constexpr std::string_view PasteStart = "\x1b[200~";
constexpr std::string_view TokenEnd = "\x1b[";

Modifiers ModifiersOf(int bits) {
  return {(bits & TermpaintShift) != 0, (bits & TermpaintCtrl) != 0, (bits & TermpaintAlt) != 0};
}

// The part of a parameter list before the separator, and after it.
std::string_view Before(std::string_view list, char separator) {
  return list.substr(0, list.find(separator));
}
std::string_view After(std::string_view list, char separator) {
  const std::size_t at = list.find(separator);
  return at == std::string_view::npos ? std::string_view() : list.substr(at + 1);
}

// The first two numbers of one field of a parameter list, "1:2:3" (0 for
// one left out), and whether it has a second.
struct FieldNumbers {
  std::uint32_t first = 0, second = 0;
  bool has_second = false;
};

FieldNumbers NumbersOf(std::string_view field) {
  FieldNumbers numbers;
  const std::string_view first = Before(field, ':');
  std::from_chars(first.data(), first.data() + first.size(), numbers.first);
  if (first.size() < field.size()) {
    numbers.has_second = true;
    const std::string_view second = Before(After(field, ':'), ':');
    std::from_chars(second.data(), second.data() + second.size(), numbers.second);
  }
  return numbers;
}

// The shape of the kitty keyboard protocol's reports and answer, "CSI ... u".
bool IsKittyReport(std::string_view sequence) {
  const char* const bytes = sequence.data();
  return sequence.size() >= 3 && bytes[0] == '\x1b' && bytes[1] == '[' &&
         bytes[sequence.size() - 1] == 'u';
}

// The parser names the controls 1Eh and 1Fh Ctrl-~ and Ctrl-?; on the PC
// they are Ctrl-^ (Ctrl-6) and Ctrl-_ (Ctrl-minus).
char32_t ControlCharacter(char32_t character, Modifiers modifiers) {
  if (!modifiers.ctrl) return character;
  return character == U'~' ? U'^' : character == U'?' ? U'_' : character;
}

// Whether the text is one whole character.
bool IsOneCharacter(std::string_view text) {
  std::size_t pos = 0;
  return DecodeUtf8(text, pos).has_value() && pos == text.size();
}

// The parser's event in our own terms; nothing for the kinds that mean
// nothing to the PC (unknown sequences, mouse, focus and the like).
std::optional<ParsedEvent> Parsed(const termpaint_event& event) {
  ParsedEvent parsed;
  parsed.type = event.type;
  switch (event.type) {
    case TERMPAINT_EV_CHAR:
      parsed.text.assign(event.c.string, event.c.length);
      parsed.modifier = event.c.modifier;
      parsed.keys_known = true;
      return parsed;
    case TERMPAINT_EV_KEY:
      parsed.text.assign(event.key.atom, event.key.length);
      parsed.modifier = event.key.modifier;
      parsed.keys_known = true;
      return parsed;
    case TERMPAINT_EV_PASTE:
      parsed.text.assign(event.paste.string, event.paste.length);
      parsed.initial = event.paste.initial;
      parsed.final = event.paste.final;
      parsed.pasted = !parsed.initial && !parsed.final && IsOneCharacter(parsed.text) &&
                      parsed.text != "\r" && parsed.text != "\n";
      return parsed;
    case TERMPAINT_EV_MODE_REPORT:
      parsed.mode = event.mode.number;
      parsed.mode_status = event.mode.status;
      return parsed;
    case TERMPAINT_EV_RAW_TERM_NAME:
      parsed.text.assign(event.raw.string, event.raw.length);
      return parsed;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(TokenAnswers answers) : keep_answers_(answers == TokenAnswers::Kept) {}

void KeyDecoder::Prepare() {
  if (input_ != nullptr) return;
  termpaint_ = OpenTermpaint();
  if (termpaint_ != nullptr) Reset();
}

KeyDecoder::~KeyDecoder() {
  if (input_ != nullptr) termpaint_->input_free(input_);
  if (spare_ != nullptr) termpaint_->input_free(spare_);
}

termpaint_input_* KeyDecoder::NewParser(RawFilter filter) {
  termpaint_input_* const parser = termpaint_->input_new();
  termpaint_->set_event_cb(parser, &KeyDecoder::OnEvent, this);
  termpaint_->set_raw_filter_cb(parser, filter, this);
  termpaint_->handle_paste(parser, true);
  return parser;
}

void KeyDecoder::Reset() {
  if (input_ != nullptr) termpaint_->input_free(input_);
  input_ = NewParser(&KeyDecoder::OnRawSequence);
  parser_in_paste_ = false;
  if (keep_answers_) {
    if (spare_ != nullptr) termpaint_->input_free(spare_);
    spare_ = NewParser(&KeyDecoder::OnRawSequence);
    SetSparePaste(true);
  }
  held_bytes_ = 0;
  unframed_bytes_ = 0;
  unframed_known_ = true;
  esc_aside_ = false;
  in_paste_ = false;
  answering_ = false;
}

// The bytes to the parser, in pieces whose length fits in an unsigned.
// Where an Esc follows an Esc, the parser may be about to keep the first
// aside, which the decoder does instead. A piece ends after a '~', the end
// of a paste's start or end, where the parser may give way to the spare.
void KeyDecoder::AddData(std::string_view bytes) {
  constexpr std::size_t MostBytes = 4096;
  const char* piece = bytes.data();
  const char* const end = piece + bytes.size();
  while (piece != end) {
    if (*piece == '\x1b' && last_byte_ == '\x1b') KeepEscAside();
    const char* const most =
        end - piece > static_cast<std::ptrdiff_t>(MostBytes) ? piece + MostBytes : end;
    const char* next = piece + 1;
    // One test for both ends, so that a piece costs one branch a byte.
    while (next != most && !((next[-1] == '~') | ((next[-1] == '\x1b') & (*next == '\x1b')))) {
      ++next;
    }
    GiveParser(std::string_view(piece, static_cast<std::size_t>(next - piece)));
    piece = next;
  }
}

void KeyDecoder::GiveParser(std::string_view bytes) {
  unframed_bytes_ += static_cast<int>(bytes.size());
  last_byte_ = bytes.data()[bytes.size() - 1];
  termpaint_->add_data(input_, bytes.data(), static_cast<unsigned>(bytes.size()));
  if (spare_ == nullptr) return;
  if (in_paste_ != parser_in_paste_) {
    // A kept answer opened or ended the paste, with the last of the bytes:
    // the spare parser, in that paste state already, takes the bytes on.
    std::swap(input_, spare_);
    std::swap(parser_in_paste_, spare_in_paste_);
  } else if (spare_in_paste_ == parser_in_paste_) {
    SetSparePaste(!parser_in_paste_);  // the parser opened or ended it itself
  }
}

// The spare parser's paste, the other way from the parser's. Only the
// paste's start opens one, which the spare is given with no keys made of it.
void KeyDecoder::SetSparePaste(bool open) {
  if (open) {
    std::vector<InputEvent>* const events = events_;
    events_ = nullptr;
    opening_paste_ = true;
    termpaint_->add_data(spare_, PasteStart.data(), PasteStart.size());
    opening_paste_ = false;
    events_ = events;
  } else {
    termpaint_->handle_paste(spare_, false);
    termpaint_->handle_paste(spare_, true);
  }
  spare_in_paste_ = open;
}

// Another Esc comes while the parser holds a lone Esc and nothing aside: it
// would keep the Esc aside and look the next token up again with the Esc
// before it, through its whole table. The decoder keeps the Esc aside and
// has the parser drop it. If an Esc is aside already, the lone Esc held is
// the token after it.
void KeyDecoder::KeepEscAside() {
  if (!keep_answers_ || !unframed_known_ || unframed_bytes_ != 1 ||
      termpaint_->peek_buffer_length(input_) != 1) {
    return;
  }
  dropping_esc_ = true;
  GiveParser(EscDrop);
  dropping_esc_ = false;
  esc_aside_ = !esc_aside_;
  if (!esc_aside_) TakeAfterEsc("\x1b", false);
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ns,
                      std::vector<InputEvent>& events) {
  Prepare();
  if (input_ == nullptr) return;  // without the library, which said so once
  events_ = &events;
  now_ns_ = now_ns;
  bytes = input_charset_.Converted(bytes, converted_);
  AddData(bytes);
  KeepAnswer();
  held_bytes_ = termpaint_->peek_buffer_length(input_);
  if (held_bytes_ == 0) {
    unframed_bytes_ = 0;
    unframed_known_ = true;
    held_since_ns_ = NoDeadline;
  } else if (held_since_ns_ == NoDeadline || !bytes.empty()) {
    held_since_ns_ = now_ns;
  }
  events_ = nullptr;
}

std::int64_t KeyDecoder::FlushDeadlineNs() const {
  return held_since_ns_ == NoDeadline ? NoDeadline : held_since_ns_ + EscTimeoutNs;
}

void KeyDecoder::Flush(std::int64_t now_ns, std::vector<InputEvent>& events) {
  if (input_ == nullptr) return;
  held_since_ns_ = NoDeadline;
  if (held_bytes_ == 0) return;
  // The answer ends what is held: a lone Esc becomes the Esc key, a broken
  // character is dropped. Tokens made of the answer's bytes alone (all of
  // them, when what was held took in its Esc) are no keys of the user's.
  held_left_ = held_bytes_;
  flushing_ = true;
  Feed(ResyncAnswer, now_ns, events);
  flushing_ = false;
  held_since_ns_ = NoDeadline;
  if (held_bytes_ == 0) return;
  Reset();  // still held: dropped
}

void KeyDecoder::OnEvent(void* self, termpaint_event_* event) {
  KeyDecoder& decoder = *static_cast<KeyDecoder*>(self);
  std::optional<ParsedEvent> parsed = Parsed(*event);
  if (!parsed || decoder.events_ == nullptr) return;
  if (parsed->type == TERMPAINT_EV_PASTE && !decoder.asking_) {
    if (parsed->initial) decoder.parser_in_paste_ = true;
    if (parsed->final) decoder.parser_in_paste_ = false;
  }
  const std::size_t before = decoder.events_->size();
  // A pasted character after a whole one makes the same keys every time.
  if (parsed->pasted) parsed->keys_known = decoder.paste_.empty();
  decoder.Take(*parsed);
  if (!decoder.answering_) return;
  if (parsed->keys_known)
    parsed->keys.assign(decoder.events_->begin() + before, decoder.events_->end());
  decoder.answer_.push_back(std::move(*parsed));
}

// A key kept from before, given again now. Field by field: a copy of the
// whole event would go through the sanitizers' checked memcpy.
[[gnu::always_inline]] inline void KeyDecoder::GiveAgain(const InputEvent& key) {
  InputEvent& again = events_->emplace_back();
  again.kind = key.kind;
  again.keystroke = key.keystroke;
  again.signal_number = key.signal_number;
  again.time_ns = now_ns_;
}

// Every token whose answer is kept comes here: built into its callers.
[[gnu::always_inline]] inline void KeyDecoder::TakeAnswer(const TokenAnswer& answer) {
  if (!answer.keys_only) {
    TakeEvents(answer);
    return;
  }
  for (const InputEvent *key = answer.keys.data(), *end = key + answer.key_count; key != end;
       ++key) {
    GiveAgain(*key);
  }
}

void KeyDecoder::TakeEvents(const TokenAnswer& answer) {
  for (const ParsedEvent& event : answer.events) {
    if (!event.keys_known || (event.pasted && !paste_.empty())) {
      Take(event);
      continue;
    }
    for (const InputEvent& key : event.keys) GiveAgain(key);
    if (event.pasted) paste_after_cr_ = false;
  }
}

// Every token the parser frames comes here first; the events of a token the
// parser goes on to read come before the next token does.
bool KeyDecoder::OnRawSequence(void* self, const char* data, unsigned length, bool overflow) {
  KeyDecoder& decoder = *static_cast<KeyDecoder*>(self);
  if (decoder.opening_paste_) return false;  // the spare parser takes the paste's start itself
  if (decoder.answering_) decoder.KeepAnswer();
  if (overflow) {
    decoder.unframed_known_ = false;
    decoder.esc_aside_ = false;  // the parser drops an Esc aside then
    return true;
  }
  decoder.unframed_bytes_ -= static_cast<int>(length);
  if (decoder.dropping_esc_) return true;
  const std::string_view token(data, length);
  if (!decoder.esc_aside_) return decoder.TakeToken(token);
  decoder.esc_aside_ = false;
  return decoder.TakeAfterEsc(token, true);
}

// A token as the parser gives it to be filtered: true if the parser is to
// skip it. (Asked for every token: built into its callers.)
[[gnu::always_inline]] inline bool KeyDecoder::TakeToken(std::string_view token) {
  if (flushing_) {
    if (held_left_ <= 0) return true;
    held_left_ -= static_cast<int>(token.size());
  }
  // A token whose answer is kept gets it again and the parser skips it. The
  // kitty protocol's reports never reach the parser, so none is kept for them.
  if (const TokenAnswer* answer = keep_answers_ ? answers_.Find(token, in_paste_) : nullptr) {
    // One that opens or ends the paste is given only where the parser can
    // be changed for the spare after it: when nothing comes after it.
    if (!answer->changes_paste || (unframed_known_ && unframed_bytes_ == 0)) {
      TakeAnswer(*answer);
      return true;
    }
  }
  if (IsKittyReport(token)) {
    const std::size_t before = events_->size();
    if (TakeKittyKey(token)) {
      // A key report's keys are kept; the answer to the query says more.
      if (keep_answers_ && token[2] != '?') KeepKeys(token, before);
      return true;
    }
  }
  NoteAnswer(token);
  return false;
}

// The token after an Esc kept aside, as the parser would take the two: as
// one token if its table has them so, else the Esc on its own and then the
// token. The answer kept for the two together says which. True if the
// parser, which has the token, is to skip it.
bool KeyDecoder::TakeAfterEsc(std::string_view token, bool parser_has_token) {
  joined_.assign(1, '\x1b').append(token);
  if (const TokenAnswer* joined = answers_.Find(joined_, in_paste_)) {
    if (!joined->esc_apart) {
      TakeToken(joined_);
      return true;
    }
    if (parser_has_token && answers_.Find("\x1b", in_paste_) != nullptr) {
      TakeToken("\x1b");
      return TakeToken(token);
    }
  }
  return AskAfterEsc(token, parser_has_token);
}

// What is not known is asked of a parser of its own, in the same paste state,
// given the Esc and the token: its tokens come as the parser's would, and
// their answers are kept.
bool KeyDecoder::AskAfterEsc(std::string_view token, bool parser_has_token) {
  asking_ = true;
  termpaint_input_* const asked = NewParser(&KeyDecoder::OnAskedSequence);
  if (in_paste_) {
    std::vector<InputEvent>* const events = events_;
    events_ = nullptr;  // the paste's start makes no keys
    asked_ = Asked::PasteStart;
    termpaint_->add_data(asked, PasteStart.data(), PasteStart.size());
    events_ = events;
  }
  asked_ = Asked::Esc;
  asked_token_bytes_ = token.size();
  asked_takes_token_ = !parser_has_token;
  termpaint_->add_data(asked, "\x1b", 1);
  termpaint_->add_data(asked, token.data(), static_cast<unsigned>(token.size()));
  termpaint_->add_data(asked, TokenEnd.data(), TokenEnd.size());
  asked_ = Asked::Rest;
  KeepAnswer();
  termpaint_->input_free(asked);
  asking_ = false;
  if (!asked_joined_) answers_.KeepEscApart(joined_, in_paste_);
  if (asked_joined_ || !parser_has_token) return true;
  return TakeToken(token);
}

bool KeyDecoder::OnAskedSequence(void* self, const char* data, unsigned length, bool overflow) {
  KeyDecoder& decoder = *static_cast<KeyDecoder*>(self);
  if (decoder.answering_) decoder.KeepAnswer();
  if (overflow) return true;
  const std::string_view token(data, length);
  switch (decoder.asked_) {
    case Asked::PasteStart:
      return false;  // the parser opens its paste
    case Asked::Esc:
      decoder.asked_joined_ = length == decoder.asked_token_bytes_ + 1;
      decoder.asked_ =
          !decoder.asked_joined_ && decoder.asked_takes_token_ ? Asked::Token : Asked::Rest;
      return decoder.TakeToken(token);
    case Asked::Token:
      decoder.asked_ = Asked::Rest;
      return decoder.TakeToken(token);
    case Asked::Rest:
      break;
  }
  return true;
}

// The keys a token made from the given one on, kept as its answer.
void KeyDecoder::KeepKeys(std::string_view token, std::size_t first_key) {
  ParsedEvent kept;
  kept.keys_known = true;
  kept.keys.assign(events_->begin() + static_cast<std::ptrdiff_t>(first_key), events_->end());
  answers_.Keep(token, in_paste_, {kept});
}

// A token left to the parser: its answer is noted as it comes.
void KeyDecoder::NoteAnswer(std::string_view token) {
  if (!keep_answers_) return;
  answering_ = true;
  answered_token_.assign(token);
  answered_in_paste_ = in_paste_;
  answer_.clear();
}

void KeyDecoder::KeepAnswer() {
  if (!answering_) return;
  answering_ = false;
  if (in_paste_ == answered_in_paste_ || answer_.size() == 1) {
    answers_.Keep(answered_token_, answered_in_paste_, answer_);
  }
  answer_.clear();  // what it owns goes now, not with the next token asked
}

// The kitty keyboard protocol's reports, "CSI code[:shifted] ; mods u", and
// its answer to the query, "CSI ? flags u"; termpaint frames them, we read them.
bool KeyDecoder::TakeKittyKey(std::string_view sequence) {
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (!parameters.empty() && parameters[0] == '?') {
    replies_.kitty_keyboard = true;
    return true;
  }
  if (parameters.find_first_not_of("0123456789;:") != std::string_view::npos) return false;
  const FieldNumbers code = NumbersOf(Before(parameters, ';'));
  KittyKey key;
  key.code = code.first;
  if (code.has_second) key.shifted = code.second;
  if (parameters.find(';') != std::string_view::npos) {
    const FieldNumbers modifiers = NumbersOf(Before(After(parameters, ';'), ';'));
    key.modifiers = modifiers.first > 0 ? modifiers.first - 1 : 0;
    key.release = modifiers.has_second && modifiers.second == 3;
  }
  if (events_ != nullptr) {
    if (const auto event = EventForKittyKey(key, now_ns_)) events_->push_back(*event);
  }
  return true;
}

void KeyDecoder::Take(const ParsedEvent& event) {
  if (events_ == nullptr) return;
  switch (event.type) {
    case TERMPAINT_EV_CHAR: {
      const std::string_view text = event.text;
      std::size_t pos = 0;
      const std::optional<char32_t> character = DecodeUtf8(text, pos);
      if (!character) return;
      if (*character >= 0x80 && *character < 0xA0) {
        if (const auto mapped = EventForC1(*character, now_ns_)) events_->push_back(*mapped);
        return;
      }
      if (*character >= MetaBase + 0x20 && *character < MetaBase + 0x7F) {
        const Modifiers alt{false, false, true};
        if (const auto mapped = EventForCharacter(*character - MetaBase, alt, now_ns_)) {
          events_->push_back(*mapped);
        }
        return;
      }
      const Modifiers modifiers = ModifiersOf(event.modifier);
      if (const auto mapped =
              EventForCharacter(ControlCharacter(*character, modifiers), modifiers, now_ns_)) {
        events_->push_back(*mapped);
      }
      return;
    }
    case TERMPAINT_EV_KEY: {
      const std::optional<Key> key = KeyOfName(event.text);
      if (!key) return;
      Modifiers modifiers = ModifiersOf(event.modifier);
      // Many terminals send Ctrl-H for Backspace: both are the Backspace key.
      if (*key == Key::Backspace) modifiers.ctrl = false;
      // Esc then Esc within the wait for a sequence is two presses of Esc
      // (a held Esc repeats so), not Alt+Esc: only the kitty protocol's
      // report says Alt+Esc unmistakably.
      if (*key == Key::Esc && modifiers.alt) {
        modifiers.alt = false;
        if (const auto first = EventForNamedKey(*key, modifiers, now_ns_))
          events_->push_back(*first);
      }
      if (const auto mapped = EventForNamedKey(*key, modifiers, now_ns_))
        events_->push_back(*mapped);
      return;
    }
    case TERMPAINT_EV_PASTE:
      if (event.initial) in_paste_ = true;
      if (event.final) in_paste_ = false;
      TakePaste(event.text, event.final);
      return;
    case TERMPAINT_EV_MODE_REPORT:
      if (event.mode == SynchronizedUpdateMode && event.mode_status >= 1 &&
          event.mode_status <= 4) {
        replies_.synchronized_update = true;
      }
      return;
    case TERMPAINT_EV_RAW_TERM_NAME:
      replies_.version = event.text;
      return;
    default:
      return;
  }
}

// Pasted text, character by character, as if typed: a line break is Enter,
// a tab is Tab, other control characters are dropped.
void KeyDecoder::TakePaste(std::string_view bytes, bool final) {
  // With no new bytes, what is held is still the start of one character.
  if (!bytes.empty()) {
    paste_.append(bytes);
    std::size_t pos = 0;
    while (pos < paste_.size()) {
      const std::size_t before = pos;
      const std::optional<char32_t> character = DecodeUtf8(paste_, pos);
      if (pos == before) break;  // the rest of the character is still to come
      if (!character) continue;
      const bool after_cr = paste_after_cr_;
      paste_after_cr_ = *character == '\r';
      if (*character == '\n' && after_cr) continue;
      std::optional<InputEvent> mapped;
      if (*character == '\r' || *character == '\n') {
        mapped = EventForNamedKey(Key::Enter, {}, now_ns_);
      } else if (*character == '\t') {
        mapped = EventForNamedKey(Key::Tab, {}, now_ns_);
      } else {
        mapped = EventForCharacter(*character, {}, now_ns_);
      }
      if (mapped) events_->push_back(*mapped);
    }
    paste_.erase(0, pos);
  }
  if (final) {
    paste_.clear();
    paste_after_cr_ = false;
  }
}

}  // namespace pc
