#include "platform/terminal/sequences.h"

namespace pc {
namespace render {
namespace {

// The text of one select graphic rendition sequence, gathered before it
// goes to the frame's bytes in one piece: each append to a string is a
// copy checked under the sanitizers.
class SgrText {
 public:
  static constexpr std::size_t Capacity = 64;  // the longest: a reset with two true colours

  void operator+=(char c) {
    assert(size_ < Capacity);
    bytes_[size_++] = c;
  }
  void operator+=(std::string_view text) { append(text.data(), text.data() + text.size()); }
  void append(const char* begin, const char* end) {
    for (; begin != end; ++begin) *this += *begin;
  }
  void AppendTo(std::string& out) const { out.append(bytes_, size_); }

 private:
  char bytes_[Capacity];
  std::size_t size_ = 0;
};

}  // namespace

std::string Csi(int value, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, value);
  out += final;
  return out;
}

void AppendPenChange(std::string& bytes, std::optional<Pen> from, Pen to,
                     const TerminalCaps& caps) {
  if (from && *from == to) return;
  SgrText out;
  out += "\x1b[";
  bool first = true;
  const auto add = [&out, &first](auto&& append) {
    if (!first) out += ';';
    first = false;
    append();
  };
  const bool reset = !from;
  if (reset) add([&out] { out += '0'; });
  const Pen old = reset ? Pen{0xFFFF} : *from;
  if (reset || (old & 0x0F) != (to & 0x0F)) add([&] { AppendColour(out, false, to & 0x0F, caps); });
  if (reset || (old & PenBackground) != (to & PenBackground)) {
    add([&] { AppendColour(out, true, (to & PenBackground) >> 4, caps); });
  }
  const bool blink = (to & PenBlink) != 0, underline = (to & PenUnderline) != 0;
  if (reset ? blink : (old & PenBlink) != (to & PenBlink)) add([&] { out += blink ? "5" : "25"; });
  if (reset ? underline : (old & PenUnderline) != (to & PenUnderline)) {
    add([&] { out += underline ? "4" : "24"; });
  }
  out += 'm';
  out.AppendTo(bytes);
}

std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps) {
  if (caps.cursor == CursorStyle::LinuxConsole) {
    return shape == CursorShape::HalfBlock ? "\x1b[?4c" : "\x1b[?2c";
  }
  return shape == CursorShape::HalfBlock ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
}

}  // namespace render

std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps) {
  std::string out;
  render::AppendPenChange(out, from, to, caps);
  return out;
}

std::string CursorMove(const TerminalState& state, int row, int column) {
  std::string out;
  render::MoveSequence(state, row, column).AppendTo(out);
  return out;
}

std::string DefaultCursorShape(const TerminalCaps& caps) {
  return caps.cursor == CursorStyle::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace pc
