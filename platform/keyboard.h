// The PC keyboard: keystrokes as the BIOS delivers them (character code and
// scan code, US layout), the keyboard buffer in typing order, and the
// key-down and Ctrl-Break notifications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace pc {

// What the BIOS keyboard service hands out for one key press.
struct Keystroke {
  std::uint8_t character = 0;  // 0 for keys without a character code
  std::uint8_t scan = 0;       // the key's scan code
  bool operator==(const Keystroke&) const = default;
};

// The keystroke that Ctrl-Break leaves in the buffer: neither code.
constexpr Keystroke EmptyKeystroke{0, 0};

// Physical keys, named by their scan code.
// One keyboard row a line.
// clang-format off
enum class Key : std::uint8_t {
  Esc = 0x01, Digit1 = 0x02, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Digit0, Minus, Equals, Backspace, Tab,
  Q = 0x10, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, Ctrl,
  A = 0x1E, S, D, F, G, H, J, K, L, Semicolon, Quote, Backquote, LeftShift, Backslash,
  Z = 0x2C, X, C, V, B, N, M, Comma, Period, Slash, RightShift, PadStar, Alt, Space, CapsLock,
  F1 = 0x3B, F2, F3, F4, F5, F6, F7, F8, F9, F10, NumLock, ScrollLock,
  Home = 0x47, Up, PageUp, PadMinus, Left, Pad5, Right, PadPlus, End, Down, PageDown,
  Insert, Delete,
  F11 = 0x57, F12 = 0x58,
};
// clang-format on

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const Modifiers&) const = default;
};

// The keystroke a key gives with the modifiers held, as the enhanced BIOS
// reports it to a program reading function 0 (grey keys as 0 plus scan code);
// nothing for combinations the BIOS ignores.
std::optional<Keystroke> KeystrokeFor(Key key, Modifiers modifiers);

// The keystroke of a typed code page 437 character: the key that types it on
// the US layout, or scan code 0 for characters entered as Alt plus digits.
Keystroke KeystrokeForCharacter(std::uint8_t character);

// Is this physical key a shift or lock key, which gives no keystroke alone?
bool IsModifierKey(Key key);

// The keyboard buffer and the handlers installed on the key-down event.
class Keyboard {
 public:
  using KeyDownHandler = std::function<void()>;

  bool Empty() const { return buffer_.empty(); }
  // Takes the oldest keystroke out of the buffer, if any.
  std::optional<Keystroke> Take();
  void Discard() { buffer_.clear(); }

  // A key went down: the handler hears it first, then the keystroke, if the
  // key gives one, joins the buffer. Nothing is ever dropped.
  void KeyDown(std::optional<Keystroke> keystroke);
  // Ctrl-Break: a key going down for the key-down handler, then the break
  // handler hears it, and the empty keystroke is buffered.
  void CtrlBreak();

  void SetKeyDownHandler(KeyDownHandler handler) { key_down_ = std::move(handler); }
  void SetBreakHandler(std::function<void()> handler) { break_ = std::move(handler); }

 private:
  std::deque<Keystroke> buffer_;  // in typing order
  KeyDownHandler key_down_;
  std::function<void()> break_;
};

}  // namespace pc
