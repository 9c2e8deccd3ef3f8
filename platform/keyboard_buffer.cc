// The keyboard buffer: keystrokes in typing order, taken from the front.
#include "platform/keyboard.h"

namespace pc {

std::optional<Keystroke> Keyboard::Take() {
  if (Empty()) return std::nullopt;
  const Keystroke oldest = buffer_.front();
  buffer_.pop_front();
  return oldest;
}

void Keyboard::KeyDown(std::optional<Keystroke> keystroke) {
  if (key_down_) key_down_();
  if (keystroke) buffer_.push_back(*keystroke);
}

void Keyboard::CtrlBreak() {
  // Ctrl and Break going down are key presses like any other for whoever
  // listens to the keyboard, before the break itself is told.
  if (key_down_) key_down_();
  if (break_) break_();
  buffer_.push_back(EmptyKeystroke);
}

}  // namespace pc
