// The escape sequences the renderer sends: numbers, colours, cursor moves
// and pen changes, each in the fewest bytes the terminal understands, and
// their lengths for the bounds on a way's bytes.
#pragma once

#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/palette.h"
#include "platform/terminal/renderer.h"

namespace pc::render {

// A number in decimal, appended to out.
template <typename Out>
void AppendNumber(Out& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The length of a control sequence with one number: ESC [ digits final.
inline std::size_t CsiBytes(int value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return 3 + digits;
}

// A control sequence with one number: ESC [ value final.
std::string Csi(int value, char final);

// The select graphic rendition parameters of a colour (0-15 in front, 0-7
// behind) at the terminal's colour depth, appended to out.
template <typename Out>
void AppendColour(Out& out, bool background, int colour, const TerminalCaps& caps) {
  switch (caps.colour) {
    case ColourDepth::TrueColour: {
      const Rgb rgb = CgaColour(colour);
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, rgb.r);
      out += ';';
      AppendNumber(out, rgb.g);
      out += ';';
      AppendNumber(out, rgb.b);
      return;
    }
    case ColourDepth::Palette256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, NearestPaletteIndex(colour));
      return;
    case ColourDepth::Ansi16:
      AppendNumber(out, (background ? 40 : colour >= 8 ? 90 : 30) + AnsiHue(colour));
      return;
    case ColourDepth::Ansi8:
      if (!background) out += colour >= 8 ? "1;" : "22;";  // bold shows the bright colour
      AppendNumber(out, (background ? 40 : 30) + AnsiHue(colour));
      return;
  }
}

// A short escape sequence, built without taking memory, in two words:
// copied and returned in registers, where an array would be copied
// through memory (checked under the sanitizers) at every step.
class ShortSequence {
 public:
  [[maybe_unused]] static constexpr std::size_t Capacity = 15;  // the top byte holds the size

  [[gnu::always_inline]] void Add(char c) {
    const std::size_t size = Size();
    assert(size < Capacity);
    const std::uint64_t byte = static_cast<unsigned char>(c);
    if (size < 8) {
      low_ |= byte << 8 * size;
    } else {
      high_ |= byte << 8 * (size - 8);
    }
    high_ += std::uint64_t{1} << 56;
  }
  [[gnu::always_inline]] void Add(std::string_view text) {
    for (const char c : text) Add(c);
  }
  [[gnu::always_inline]] void AddNumber(int value) {
    if (value < 0) Add('-');
    const unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
    unsigned power = 1;
    while (magnitude / power >= 10) power *= 10;
    for (; power > 0; power /= 10) Add(static_cast<char>('0' + magnitude / power % 10));
  }
  void AddCsi(int value, char final) {
    Add("\x1b[");
    AddNumber(value);
    Add(final);
  }
  std::size_t Size() const { return static_cast<std::size_t>(high_ >> 56); }
  void AppendTo(std::string& out) const {
    char text[16];
    std::memcpy(text, &low_, sizeof low_);
    std::memcpy(text + 8, &high_, sizeof high_);
    out.append(text, Size());
  }

 private:
  std::uint64_t low_ = 0, high_ = 0;  // the bytes from the lowest up
};

// Only the length of a short escape sequence, for the bounds on a way's bytes.
class SequenceLength {
 public:
  [[gnu::always_inline]] void Add(char) { ++size_; }
  [[gnu::always_inline]] void Add(std::string_view text) { size_ += text.size(); }
  [[gnu::always_inline]] void AddNumber(int value) {
    assert(value >= 0);  // the cursor's moves count rows and columns
    size_ += CsiBytes(value) - 3;
  }
  [[gnu::always_inline]] void AddCsi(int value, char) {
    assert(value >= 0);
    size_ += CsiBytes(value);
  }
  std::size_t Size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// The shortest bytes that move the cursor from a place (-1: unknown), or
// only their length.
template <typename Sequence = ShortSequence>
Sequence MoveSequence(int from_row, int from_column, int row, int column) {
  struct {
    int row, column;
  } state{from_row, from_column};
  Sequence best;
  if (state.row == row && state.column == column) return best;
  best.Add("\x1b[");
  if (row != 0 || column != 0) {
    best.AddNumber(row + 1);
    if (column > 0) {
      best.Add(';');
      best.AddNumber(column + 1);
    }
  }
  best.Add('H');
  const auto consider = [&best](const Sequence& candidate) {
    if (candidate.Size() < best.Size()) best = candidate;
  };
  const auto forward = [](Sequence sequence, int count) {
    if (count == 1) {
      sequence.Add("\x1b[C");
    } else {
      sequence.AddCsi(count, 'C');
    }
    return sequence;
  };
  Sequence candidate;
  if (state.row == row) {
    candidate.Add('\r');
    consider(column == 0 ? candidate : forward(candidate, column));
    if (state.column >= 0 && column > state.column) {
      consider(forward({}, column - state.column));
    }
    if (state.column > column) {
      const int back = state.column - column;
      Sequence backward;
      if (back == 1) {
        backward.Add('\b');
      } else {
        backward.AddCsi(back, 'D');
      }
      consider(backward);
    }
  } else if (state.row >= 0) {
    if (row == state.row + 1) {
      candidate.Add("\r\n");
      consider(column == 0 ? candidate : forward(candidate, column));
    }
    if (state.column == column) {
      const int rows = row - state.row;
      Sequence vertical;
      if (rows == 1) {
        vertical.Add('\n');
      } else {
        vertical.AddCsi(rows > 0 ? rows : -rows, rows > 0 ? 'B' : 'A');
      }
      consider(vertical);
    }
  }
  return best;
}

// The shortest bytes that move the cursor from where state has it.
inline ShortSequence MoveSequence(const TerminalState& state, int row, int column) {
  return MoveSequence(state.row, state.column, row, column);
}

// The select graphic rendition sequence that goes from one pen to another,
// appended to out.
void AppendPenChange(std::string& bytes, std::optional<Pen> from, Pen to, const TerminalCaps& caps);

// The sequence that gives the cursor a shape.
std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps);

}  // namespace pc::render
