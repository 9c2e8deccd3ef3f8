#include "platform/terminal/key_decoder.h"

#include <charconv>
#include <optional>

#include "platform/cp437.h"
#include "platform/key_map.h"
#include "platform/terminal/termpaint_library.h"

namespace pc {
namespace {

constexpr int TermpaintShift = 1, TermpaintCtrl = 2, TermpaintAlt = 4;
constexpr int SynchronizedUpdateMode = 2026;

// The device status report's answer: after bytes held back, it tells the
// parser that nothing more belongs to them (termpaint's own resync).
constexpr std::string_view ResyncAnswer = "\x1b[0n";

// The parser takes a length that fits in an unsigned: the bytes go in pieces.
constexpr std::size_t PieceBytes = 4096;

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
  return sequence.size() >= 3 && sequence.starts_with("\x1b[") && sequence.ends_with('u');
}

// The strings a terminal sends that the parser frames as an Alt key and
// loose characters: PM (Esc ^) and SOS (Esc X). (It frames OSC, DCS and
// APC whole itself.)
bool IsStringIntroducer(std::string_view token) {
  return token == "\x1b^" || token == "\x1bX";
}

// What ends such a string: ST (Esc \, or the character U+009C), or BEL as
// for the others; a string the parser framed inside it ends with its end.
bool IsStringEnd(std::string_view token) {
  return token.ends_with("\x1b\\") || token.ends_with('\x07') || token == "\xc2\x9c";
}

// The parser names the controls 1Eh and 1Fh Ctrl-~ and Ctrl-?; on the PC
// they are Ctrl-^ (Ctrl-6) and Ctrl-_ (Ctrl-minus).
char32_t ControlCharacter(char32_t character, Modifiers modifiers) {
  if (!modifiers.ctrl) return character;
  return character == U'~' ? U'^' : character == U'?' ? U'_' : character;
}

}  // namespace

KeyDecoder::~KeyDecoder() {
  if (input_ != nullptr) termpaint_->input_free(input_);
}

void KeyDecoder::Prepare() {
  if (input_ != nullptr) return;
  termpaint_ = OpenTermpaint();
  if (termpaint_ != nullptr) NewParser();
}

void KeyDecoder::NewParser() {
  if (input_ != nullptr) termpaint_->input_free(input_);
  input_ = termpaint_->input_new();
  termpaint_->set_event_cb(input_, &KeyDecoder::OnEvent, this);
  termpaint_->set_raw_filter_cb(input_, &KeyDecoder::OnToken, this);
  termpaint_->handle_paste(input_, true);
  termpaint_->expect_apc_sequences(input_, true);
  held_bytes_ = 0;
}

void KeyDecoder::AddData(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += PieceBytes) {
    const std::string_view piece = bytes.substr(at, PieceBytes);
    termpaint_->add_data(input_, piece.data(), static_cast<unsigned>(piece.size()));
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ns,
                      std::vector<InputEvent>& events) {
  Prepare();
  if (input_ == nullptr) return;  // without the library, which said so once
  events_ = &events;
  now_ns_ = now_ns;
  const std::string utf8 = input_charset_.Converted(bytes);
  AddData(utf8);
  held_bytes_ = termpaint_->peek_buffer_length(input_);
  if (held_bytes_ == 0 && string_ == String::None) {
    held_since_ns_ = NoDeadline;
  } else if (held_since_ns_ == NoDeadline || !utf8.empty()) {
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
  if (held_bytes_ > 0) {
    // The answer ends what is held: a lone Esc becomes the Esc key, a broken
    // character is dropped. Tokens made of the answer's bytes alone (all of
    // them, when what was held took in its Esc) are no keys of the user's.
    held_left_ = held_bytes_;
    flushing_ = true;
    Feed(ResyncAnswer, now_ns, events);
    flushing_ = false;
    if (held_bytes_ > 0) NewParser();  // still held: dropped
  }
  events_ = &events;
  now_ns_ = now_ns;
  EndString();
  events_ = nullptr;
  held_since_ns_ = NoDeadline;
}

// Every token the parser frames comes here first, before the parser reads
// it: true if the parser is to skip it.
bool KeyDecoder::OnToken(void* self, const char* data, unsigned length, bool overflow) {
  if (overflow) return true;  // a sequence too long for the parser: dropped
  return static_cast<KeyDecoder*>(self)->TakeToken(std::string_view(data, length));
}

bool KeyDecoder::TakeToken(std::string_view token) {
  if (flushing_) {
    if (held_left_ <= 0) return true;
    held_left_ -= static_cast<int>(token.size());
  }
  if (string_ != String::None && TakeInString(token)) return true;
  if (IsStringIntroducer(token)) {
    string_ = String::Introduced;
    string_introducer_ = token[1];
    return true;
  }
  // The kitty protocol's reports, which the parser frames but does not read.
  if (IsKittyReport(token)) return TakeKittyKey(token);
  return false;
}

// A token while a string is open: true if it is the string's. A key's or a
// reply's sequence (CSI) ends a string broken off and is itself.
bool KeyDecoder::TakeInString(std::string_view token) {
  if (token.starts_with("\x1b[")) {
    string_ = String::None;
    return false;
  }
  string_ = IsStringEnd(token) ? String::None : String::Open;
  return true;
}

// The wait is over with a string open: it ends there. Its introducer alone
// was the Alt key it also is.
void KeyDecoder::EndString() {
  if (string_ == String::Introduced)
    TakeCharacter(std::string_view(&string_introducer_, 1), TermpaintAlt);
  string_ = String::None;
}

// The kitty keyboard protocol's reports, "CSI code[:shifted] ; mods u", and
// its answer to the query, "CSI ? flags u". True if the sequence is one.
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
  if (const auto event = EventForKittyKey(key, now_ns_)) events_->push_back(*event);
  return true;
}

void KeyDecoder::OnEvent(void* self, termpaint_event_* event) {
  KeyDecoder& decoder = *static_cast<KeyDecoder*>(self);
  switch (event->type) {
    case TERMPAINT_EV_CHAR:
      decoder.TakeCharacter(std::string_view(event->c.string, event->c.length), event->c.modifier);
      return;
    case TERMPAINT_EV_KEY:
      decoder.TakeKey(std::string_view(event->key.atom, event->key.length), event->key.modifier);
      return;
    case TERMPAINT_EV_PASTE:
      decoder.TakePaste(std::string_view(event->paste.string, event->paste.length),
                        event->paste.final);
      return;
    case TERMPAINT_EV_MODE_REPORT:
      if (event->mode.number == SynchronizedUpdateMode && event->mode.status >= 1 &&
          event->mode.status <= 4) {
        decoder.replies_.synchronized_update = true;
      }
      return;
    case TERMPAINT_EV_RAW_TERM_NAME:
      decoder.replies_.version.assign(event->raw.string, event->raw.length);
      return;
    default:
      return;  // unknown sequences, mouse, focus and the like mean nothing to the PC
  }
}

void KeyDecoder::TakeCharacter(std::string_view text, int modifier) {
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
  const Modifiers modifiers = ModifiersOf(modifier);
  if (const auto mapped =
          EventForCharacter(ControlCharacter(*character, modifiers), modifiers, now_ns_)) {
    events_->push_back(*mapped);
  }
}

void KeyDecoder::TakeKey(std::string_view name, int modifier) {
  const std::optional<Key> key = KeyOfName(name);
  if (!key) return;
  Modifiers modifiers = ModifiersOf(modifier);
  // Many terminals send Ctrl-H for Backspace: both are the Backspace key.
  if (*key == Key::Backspace) modifiers.ctrl = false;
  // Esc then Esc within the wait for a sequence is two presses of Esc (a
  // held Esc repeats so), not Alt+Esc: only the kitty protocol's report
  // says Alt+Esc unmistakably.
  if (*key == Key::Esc && modifiers.alt) {
    modifiers.alt = false;
    if (const auto first = EventForNamedKey(*key, modifiers, now_ns_)) events_->push_back(*first);
  }
  if (const auto mapped = EventForNamedKey(*key, modifiers, now_ns_)) events_->push_back(*mapped);
}

// Pasted text, character by character, as if typed: a line break is Enter,
// a tab is Tab, other control characters are dropped.
void KeyDecoder::TakePaste(std::string_view bytes, bool final) {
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
  if (final) {
    paste_.clear();
    paste_after_cr_ = false;
  }
}

}  // namespace pc
