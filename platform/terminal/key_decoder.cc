#include "platform/terminal/key_decoder.h"

#include <charconv>
#include <cstring>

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

Modifiers ModifiersOf(int bits) {
  return {(bits & TermpaintShift) != 0, (bits & TermpaintCtrl) != 0, (bits & TermpaintAlt) != 0};
}

// The numbers of one field of a parameter list, "1:2:3".
std::vector<std::uint32_t> SubNumbers(std::string_view field) {
  std::vector<std::uint32_t> numbers;
  std::size_t start = 0;
  while (start <= field.size()) {
    const std::size_t end = std::min(field.find(':', start), field.size());
    std::uint32_t value = 0;
    std::from_chars(field.data() + start, field.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

// The parser names the controls 1Eh and 1Fh Ctrl-~ and Ctrl-?; on the PC
// they are Ctrl-^ (Ctrl-6) and Ctrl-_ (Ctrl-minus).
char32_t ControlCharacter(char32_t character, Modifiers modifiers) {
  if (!modifiers.ctrl) return character;
  return character == U'~' ? U'^' : character == U'?' ? U'_' : character;
}

}  // namespace

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::Prepare() {
  if (input_ != nullptr) return;
  termpaint_ = OpenTermpaint();
  if (termpaint_ != nullptr) Reset();
}

KeyDecoder::~KeyDecoder() {
  if (input_ != nullptr) termpaint_->input_free(input_);
}

void KeyDecoder::Reset() {
  if (input_ != nullptr) termpaint_->input_free(input_);
  input_ = termpaint_->input_new();
  termpaint_->set_event_cb(input_, &KeyDecoder::OnEvent, this);
  termpaint_->set_raw_filter_cb(input_, &KeyDecoder::OnRawSequence, this);
  termpaint_->handle_paste(input_, true);
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ns,
                      std::vector<InputEvent>& events) {
  Prepare();
  if (input_ == nullptr) return;  // without the library, which said so once
  events_ = &events;
  now_ns_ = now_ns;
  converted_.clear();
  input_charset_.Convert(bytes, converted_);
  bytes = converted_;
  // The parser takes a length that fits in an unsigned; feed in pieces.
  constexpr std::size_t Piece = 4096;
  for (std::size_t pos = 0; pos < bytes.size(); pos += Piece) {
    const std::string_view piece = bytes.substr(pos, Piece);
    termpaint_->add_data(input_, piece.data(), static_cast<unsigned>(piece.size()));
  }
  if (termpaint_->peek_buffer_length(input_) == 0) {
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
  const int held = termpaint_->peek_buffer_length(input_);
  held_since_ns_ = NoDeadline;
  if (held == 0) return;
  // The answer ends what is held: a lone Esc becomes the Esc key, a broken
  // character is dropped.
  Feed(ResyncAnswer, now_ns, events);
  held_since_ns_ = NoDeadline;
  if (termpaint_->peek_buffer_length(input_) == 0) return;
  Reset();  // still held: dropped
}

int KeyDecoder::HeldBytes() const {
  return input_ == nullptr ? 0 : termpaint_->peek_buffer_length(input_);
}

void KeyDecoder::OnEvent(void* self, termpaint_event_* event) {
  static_cast<KeyDecoder*>(self)->Take(*event);
}

bool KeyDecoder::OnRawSequence(void* self, const char* data, unsigned length, bool overflow) {
  if (overflow) return true;
  return static_cast<KeyDecoder*>(self)->TakeKittyKey(std::string_view(data, length));
}

// The kitty keyboard protocol's reports, "CSI code[:shifted] ; mods u", and
// its answer to the query, "CSI ? flags u"; termpaint frames them, we read them.
bool KeyDecoder::TakeKittyKey(std::string_view sequence) {
  if (sequence.size() < 3 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'u') {
    return false;
  }
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (!parameters.empty() && parameters[0] == '?') {
    replies_.kitty_keyboard = true;
    return true;
  }
  if (parameters.find_first_not_of("0123456789;:") != std::string_view::npos) return false;
  std::vector<std::vector<std::uint32_t>> fields;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    fields.push_back(SubNumbers(parameters.substr(start, end - start)));
    start = end + 1;
  }
  KittyKey key;
  key.code = fields[0][0];
  if (fields[0].size() > 1) key.shifted = fields[0][1];
  if (fields.size() > 1) {
    key.modifiers = fields[1][0] > 0 ? fields[1][0] - 1 : 0;
    key.release = fields[1].size() > 1 && fields[1][1] == 3;
  }
  if (events_ != nullptr) {
    if (const auto event = EventForKittyKey(key, now_ns_)) events_->push_back(*event);
  }
  return true;
}

void KeyDecoder::Take(const termpaint_event_& event) {
  if (events_ == nullptr) return;
  switch (event.type) {
    case TERMPAINT_EV_CHAR: {
      const std::string_view text(event.c.string, event.c.length);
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
      const Modifiers modifiers = ModifiersOf(event.c.modifier);
      if (const auto mapped =
              EventForCharacter(ControlCharacter(*character, modifiers), modifiers, now_ns_)) {
        events_->push_back(*mapped);
      }
      return;
    }
    case TERMPAINT_EV_KEY: {
      const std::string_view name(event.key.atom, event.key.length);
      const std::optional<Key> key = KeyOfName(name);
      if (!key) return;
      Modifiers modifiers = ModifiersOf(event.key.modifier);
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
      TakePaste(std::string_view(event.paste.string, event.paste.length), event.paste.final);
      return;
    case TERMPAINT_EV_MODE_REPORT:
      if (event.mode.number == SynchronizedUpdateMode && event.mode.status >= 1 &&
          event.mode.status <= 4) {
        replies_.synchronized_update = true;
      }
      return;
    case TERMPAINT_EV_RAW_TERM_NAME:
      replies_.version.assign(event.raw.string, event.raw.length);
      return;
    default:
      return;  // unknown sequences, mouse, focus and the like mean nothing to the PC
  }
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
