#include "platform/terminal/renderer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/terminal/margin.h"
#include "platform/terminal/palette.h"

namespace pc {
namespace {

constexpr std::size_t SynchronizeAbove = 64;  // smaller frames arrive in one piece anyway
// A plain difference this short is sent as it is: no other way can be much shorter.
constexpr std::size_t TryOtherWaysAbove = 32;
// Scrolls tried by bytes, the ones that bring the most rows into place first.
constexpr std::size_t MaxScrollsTried = 6;

template <typename Out>
void AppendNumber(Out& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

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

// The length of a control sequence with one number: ESC [ digits final.
std::size_t CsiBytes(int value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return 3 + digits;
}

std::string Csi(int value, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, value);
  out += final;
  return out;
}

// A monochrome attribute as a pen: normal, bright, underlined, reverse or
// invisible, with blink. Brightness lights up the character's dots, so the
// dark characters of reverse video (78h, F8h) stay black.
Pen MonoPen(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  Pen pen = attribute & PenBlink;
  if (background == 7 && foreground == 0) return pen | PenBackground;
  if (foreground == 0) return pen;
  pen |= bright ? 15 : 7;
  if (foreground == 1) pen |= PenUnderline;
  return pen;
}

// A blank shows only its background: its foreground and blink make no difference.
ScreenCell Normalized(std::uint8_t character, Pen pen) {
  if (character == 0) character = ' ';
  if (character == ' ' && (pen & PenUnderline) == 0) pen &= PenBackground;
  return {character, pen};
}

bool IsBlank(const ScreenCell& cell) {
  return cell.character == ' ' && (cell.pen & ~PenBackground) == 0;
}

// Can the cell be written with this pen? A blank only needs the background.
bool Fits(const ScreenCell& cell, Pen pen) {
  return cell.pen == pen ||
         (IsBlank(cell) && (pen & PenBackground) == cell.pen && (pen & PenUnderline) == 0);
}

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
ShortSequence MoveSequence(const TerminalState& state, int row, int column) {
  return MoveSequence(state.row, state.column, row, column);
}

// The select graphic rendition sequence that goes from one pen to another,
// appended to out.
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

int CellIndex(int row, int column) {
  return row * ScreenColumns + column;
}

// Do two rows of cells show the same? Compared in chunks of 64 bytes, all
// of them without a branch: under the sanitizers each access and each step
// of a loop is checked and counted (an access at its two ends, whatever
// its size), and a call of memcmp costs more still.
bool SameCells(const ScreenCell* a, const ScreenCell* b) {
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  using Chunk [[gnu::vector_size(64)]] = std::uint64_t;
  constexpr std::size_t Chunks = ScreenColumns * sizeof(ScreenCell) / sizeof(Chunk);
  static_assert(Chunks * sizeof(Chunk) == ScreenColumns * sizeof(ScreenCell));
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  Chunk differ{};
#pragma GCC unroll 16
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    Chunk left, right;
    std::memcpy(&left, x + chunk * sizeof left, sizeof left);
    std::memcpy(&right, y + chunk * sizeof right, sizeof right);
    differ |= left ^ right;
  }
  return (differ[0] | differ[1] | differ[2] | differ[3] | differ[4] | differ[5] | differ[6] |
          differ[7]) == 0;
}

// The first column from column on where two rows of cells differ
// (ScreenColumns if none), skipping eight equal cells at a time.
int FirstDifference(const ScreenCell* a, const ScreenCell* b, int column) {
  using Chunk [[gnu::vector_size(32)]] = std::uint64_t;
  constexpr int ChunkCells = sizeof(Chunk) / sizeof(ScreenCell);
  for (; column + ChunkCells <= ScreenColumns; column += ChunkCells) {
    Chunk left, right;
    std::memcpy(&left, a + column, sizeof left);
    std::memcpy(&right, b + column, sizeof right);
    const Chunk differ = left ^ right;
    if ((differ[0] | differ[1] | differ[2] | differ[3]) != 0) break;
  }
  while (column < ScreenColumns && a[column] == b[column]) ++column;
  return column;
}

bool SameRow(const CellGrid& a, int row_a, const CellGrid& b, int row_b) {
  return SameCells(&a[CellIndex(row_a, 0)], &b[CellIndex(row_b, 0)]);
}

// A whole screen of a cell that fills rows, a blank in a background or the
// unknown cell, to fill rows from in one copy: each store of a cell, and
// each copy, is checked under the sanitizers.
const CellGrid& FilledScreenOf(const ScreenCell& fill) {
  static const std::array<CellGrid, 9> screens = [] {
    std::array<CellGrid, 9> all;
    for (int b = 0; b < 8; ++b) all[b].fill(ScreenCell{' ', static_cast<Pen>(b << 4)});
    all[8].fill(UnknownCell);
    return all;
  }();
  if (fill == UnknownCell) return screens[8];
  assert(IsBlank(fill) && (fill.pen & ~PenBackground) == 0);
  return screens[fill.pen >> 4];
}

// A row of blanks in the background (0-7): the first of a filled screen.
const ScreenCell* BlankRowOf(int background) {
  return FilledScreenOf(ScreenCell{' ', static_cast<Pen>(background << 4)}).data();
}

// Fills rows first..last-1 with a blank or the unknown cell.
void FillRows(CellGrid& cells, int first, int last, const ScreenCell& fill) {
  const CellGrid& screen = FilledScreenOf(fill);
  std::copy(screen.begin() + CellIndex(first, 0), screen.begin() + CellIndex(last, 0),
            cells.begin() + CellIndex(first, 0));
}

// One frame's bytes, appended to out while the state follows the terminal.
class FrameWriter {
 public:
  FrameWriter(TerminalState& state, const TerminalCaps& caps, std::string& out)
      : state_(state), caps_(caps), out_(out) {
    out_.reserve(256);  // most frames' bytes in one piece of memory
  }

  std::string& Out() { return out_; }

  // Ends the frame in the terminal's own character set.
  void EndGlyphs() { OutputCharset::End(out_, in_graphics_); }

  void Move(int row, int column) { Move(row, column, MoveSequence(state_, row, column)); }

  void SetPen(Pen pen) {
    AppendPenChange(out_, state_.pen, pen, caps_);
    state_.pen = pen;
  }

  // Writes one cell where the cursor is, in its pen unless the current one
  // shows it the same; the cursor moves one column on.
  void Put(const ScreenCell& cell, Pen pen) {
    if (!state_.pen || !Fits(cell, *state_.pen)) SetPen(pen);
    caps_.charset->Append(cell.character, out_, in_graphics_);
    state_.cells[CellIndex(state_.row, state_.column)] = cell;
    ++state_.column;
    if (state_.column >= ScreenColumns) state_.column = -1;  // a wrap may be pending
  }

  // Erases cells from the cursor on in the current background; the cursor stays.
  void Erase(int count) {
    out_ += Csi(count, 'X');
    const ScreenCell blank{' ', static_cast<Pen>(*state_.pen & PenBackground)};
    std::copy_n(FilledScreenOf(blank).begin(), count,
                state_.cells.begin() + CellIndex(state_.row, state_.column));
  }

  // Moves to a changed cell, writing the unchanged cells in between when
  // that is shorter than a cursor move.
  void Reach(int row, int column, const Frame& frame) {
    const CellGrid& target = frame.cells;
    if (state_.row == row && state_.column >= 0 && state_.column < column && state_.pen) {
      std::size_t bytes = 0;
      bool same_pen = true;
      for (int c = state_.column; c < column && same_pen; ++c) {
        same_pen = Fits(target[CellIndex(row, c)], *state_.pen);
        bytes += caps_.charset->Bytes(target[CellIndex(row, c)].character);
      }
      if (same_pen &&
          bytes <= MoveSequence<SequenceLength>(row, state_.column, row, column).Size()) {
        while (state_.column < column) {
          const int index = CellIndex(row, state_.column);
          Put(target[index], frame.pens[index]);
        }
        return;
      }
    }
    Move(row, column);
  }

  // Draws what differs in one row; known_different says the row is known
  // to differ somewhere.
  void DrawRow(int row, const Frame& frame, bool known_different) {
    const CellGrid& target = frame.cells;
    if (!known_different && SameRow(target, row, state_.cells, row)) return;
    int run_end = 0;  // the cells from here to run_end are all the same as run_cell
    ScreenCell run_cell = UnknownCell;
    for (int column = 0; column < ScreenColumns;) {
      column =
          FirstDifference(&target[CellIndex(row, 0)], &state_.cells[CellIndex(row, 0)], column);
      if (column == ScreenColumns) break;
      const ScreenCell& want = target[CellIndex(row, column)];
      // An erase of the run, and a move past it unless it ends the row, when
      // that is shorter than writing the blanks.
      if (caps_.erase_keeps_colour && IsBlank(want)) {
        if (column >= run_end || !(want == run_cell)) {
          run_cell = want;
          run_end = column + 1;
          while (run_end < ScreenColumns && target[CellIndex(row, run_end)] == want) ++run_end;
        }
        const int run = run_end - column;
        const std::size_t erase_bytes =
            CsiBytes(run) + (run_end < ScreenColumns ? CsiBytes(run) : 0);
        if (erase_bytes < static_cast<std::size_t>(run)) {
          Reach(row, column, frame);
          if (!state_.pen || !Fits(want, *state_.pen)) SetPen(frame.pens[CellIndex(row, column)]);
          Erase(run);
          column += run;
          continue;
        }
      }
      Reach(row, column, frame);
      Put(want, frame.pens[CellIndex(row, column)]);
      ++column;
    }
  }

  // Scrolls rows top..bottom (from 0) up by count rows, or down by -count,
  // inside a scroll region; the rows that come in are blank in the pen's
  // background where the terminal fills them so.
  void ScrollRegion(int top, int bottom, int count, Pen pen) {
    const Pen blank_pen = pen & PenBackground;
    const bool whole_terminal = top == 0 && bottom == ScreenRows - 1 && caps_.rows == ScreenRows;
    if (!whole_terminal) {
      out_ += "\x1b[";
      AppendNumber(out_, top + 1);
      out_ += ';';
      AppendNumber(out_, bottom + 1);
      out_ += 'r';  // the region moves the cursor home
      state_.row = 0;
      state_.column = 0;
    }
    Move(count > 0 ? bottom : top, 0);
    if (caps_.erase_keeps_colour && (!state_.pen || (*state_.pen & PenBackground) != blank_pen)) {
      SetPen(pen);
    }
    const int rows = count > 0 ? count : -count;
    for (int i = 0; i < rows; ++i) out_ += count > 0 ? "\n" : "\x1bM";
    if (!whole_terminal) {
      out_ += "\x1b[r";
      state_.row = 0;
      state_.column = 0;
    }
    if (caps_.columns > ScreenColumns) {
      // The rows that came in are blank right across: their margin black again.
      const int first = count > 0 ? bottom + 1 - rows : top;
      out_ += PaintMarginRows(caps_, first, first + rows - 1);
      state_.pen.reset();
      state_.row = -1;
      state_.column = -1;
    }
    CellGrid& cells = state_.cells;
    const auto row_start = [&cells](int row) { return cells.begin() + CellIndex(row, 0); };
    const ScreenCell fill = caps_.erase_keeps_colour ? ScreenCell{' ', blank_pen} : UnknownCell;
    if (count > 0) {
      std::copy(row_start(top + rows), row_start(bottom + 1), row_start(top));
      FillRows(cells, bottom + 1 - rows, bottom + 1, fill);
    } else {
      std::copy_backward(row_start(top), row_start(bottom + 1 - rows), row_start(bottom + 1));
      FillRows(cells, top, top + rows, fill);
    }
  }

  // Clears from the start of a row to the end of the screen in the pen's background.
  void ClearFrom(int row, Pen pen) {
    Move(row, 0);
    if (!state_.pen || (*state_.pen & PenBackground) != (pen & PenBackground)) SetPen(pen);
    out_ += "\x1b[J";
    FillRows(state_.cells, row, ScreenRows, ScreenCell{' ', static_cast<Pen>(pen & PenBackground)});
  }

 private:
  void Move(int row, int column, const ShortSequence& move) {
    move.AppendTo(out_);
    state_.row = row;
    state_.column = column;
  }

  TerminalState& state_;
  const TerminalCaps& caps_;
  std::string& out_;
  bool in_graphics_ = false;  // the DEC special graphics set is switched in
};

// One way of bringing the terminal to the frame, before the rows are drawn
// by difference: nothing, a clear of the whole screen, a clear from a row
// on, or a scroll of a region.
struct Plan {
  enum class Kind : std::uint8_t { Difference, Clear, ClearFrom, Scroll };
  Kind kind = Kind::Difference;
  int top = 0;     // scroll: the region's first row; clear from: the row
  int bottom = 0;  // scroll: the region's last row
  int count = 0;   // scroll: rows up (> 0) or down (< 0)
};

// The ways tried beside the plain difference, kept without taking memory:
// the scrolls, a clear, and at most two clears from a row on.
class Plans {
 public:
  void push_back(const Plan& plan) {
    assert(size_ < plans_.size());
    plans_[size_++] = plan;
  }
  const Plan* begin() const { return plans_.data(); }
  const Plan* end() const { return plans_.data() + size_; }

 private:
  std::array<Plan, MaxScrollsTried + 3> plans_;
  std::size_t size_ = 0;
};

// A hash of a row's cells, made of 64-byte chunks as SameCells compares them.
std::size_t RowHash(const CellGrid& cells, int row) {
  using Chunk [[gnu::vector_size(64)]] = std::uint64_t;
  constexpr std::size_t Chunks = ScreenColumns * sizeof(ScreenCell) / sizeof(Chunk);
  constexpr std::uint64_t Odd = 0x9E3779B97F4A7C15u;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&cells[CellIndex(row, 0)]);
  Chunk mixed{};
#pragma GCC unroll 16
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    Chunk part;
    std::memcpy(&part, bytes + chunk * sizeof part, sizeof part);
    mixed = (mixed ^ part ^ mixed >> 29) * Odd;
  }
  std::uint64_t hash = 0;
  for (int lane = 0; lane < 8; ++lane) hash = (hash ^ mixed[lane] ^ hash >> 31) * Odd;
  return static_cast<std::size_t>(hash ^ hash >> 32);
}

// The rows of both screens numbered by their contents: equal rows, and only
// they, have the same number.
struct RowNumbers {
  std::array<int, ScreenRows> shown, target;
};

// same_rows: the rows (a bit each) known to be the same in both, whose
// target row has the shown row's number.
RowNumbers NumberRows(const CellGrid& shown, const CellGrid& target, std::uint32_t same_rows) {
  std::array<std::size_t, 2 * ScreenRows> hashes{};
  std::array<const CellGrid*, 2 * ScreenRows> grids{};
  std::array<int, 2 * ScreenRows> numbers{};
  for (int row = 0; row < ScreenRows; ++row) {
    hashes[row] = RowHash(shown, row);
    grids[row] = &shown;
    if ((same_rows & 1u << row) == 0) hashes[ScreenRows + row] = RowHash(target, row);
    grids[ScreenRows + row] = &target;
  }
  // The first row of each content, found by its hash in a small table.
  constexpr std::size_t Slots = 128;
  std::array<int, Slots> firsts;
  firsts.fill(-1);
  for (int i = 0; i < 2 * ScreenRows; ++i) {
    if (i >= ScreenRows && (same_rows & 1u << (i - ScreenRows)) != 0) {
      numbers[i] = numbers[i - ScreenRows];  // the row's content is in the table already
      continue;
    }
    numbers[i] = i;
    for (std::size_t slot = hashes[i] % Slots;; slot = (slot + 1) % Slots) {
      const int j = firsts[slot];
      if (j < 0) {
        firsts[slot] = i;
        break;
      }
      if (hashes[j] == hashes[i] && SameRow(*grids[j], j % ScreenRows, *grids[i], i % ScreenRows)) {
        numbers[i] = j;
        break;
      }
    }
  }
  RowNumbers rows;
  std::copy_n(numbers.begin(), ScreenRows, rows.shown.begin());
  std::copy_n(numbers.begin() + ScreenRows, ScreenRows, rows.target.begin());
  return rows;
}

// The scrolls worth trying, found by comparing rows: for every distance up
// or down, each run of rows that the terminal already shows that far away,
// as a region with the rows that come in; the ones bringing most rows into
// place first.
Plans ScrollPlans(const RowNumbers& rows) {
  // Only a distance from a row not in place to a shown row like it can
  // bring a row into place.
  std::array<std::uint32_t, 2 * ScreenRows> shown_rows{};  // by number, a bit a row
  for (int from = 0; from < ScreenRows; ++from) shown_rows[rows.shown[from]] |= 1u << from;
  std::uint64_t distances = 0;  // a bit at count + ScreenRows
  for (int row = 0; row < ScreenRows; ++row) {
    if (rows.shown[row] == rows.target[row]) continue;
    distances |= (std::uint64_t{shown_rows[rows.target[row]]} << ScreenRows) >> row;
  }
  // Rows brought into place, plan; kept from frame to frame.
  thread_local std::vector<std::pair<int, Plan>> found;
  found.clear();
  for (int count = -(ScreenRows - 1); count < ScreenRows; ++count) {
    if ((distances >> (count + ScreenRows) & 1) == 0) continue;
    // The rows that have a row count rows away.
    const int end = std::min(ScreenRows, ScreenRows - count);
    for (int row = std::max(0, -count); row < end;) {
      if (rows.shown[row + count] != rows.target[row]) {
        ++row;
        continue;
      }
      int gained = 0, last = row;
      while (last < end && rows.shown[last + count] == rows.target[last]) {
        gained += rows.shown[last] == rows.target[last] ? 0 : 1;
        ++last;
      }
      // Rows row..last-1 come from count rows away; the region holds both.
      const int top = count > 0 ? row : row + count;
      const int bottom = count > 0 ? last - 1 + count : last - 1;
      if (gained > 0) found.push_back({gained, Plan{Plan::Kind::Scroll, top, bottom, count}});
      row = last;
    }
  }
  // Most rows first, in the order found among equals (an insertion sort:
  // there are few, and it takes no memory).
  for (std::size_t i = 1; i < found.size(); ++i) {
    for (std::size_t j = i; j > 0 && found[j].first > found[j - 1].first; --j) {
      std::swap(found[j], found[j - 1]);
    }
  }
  Plans plans;
  for (std::size_t i = 0; i < found.size() && i < MaxScrollsTried; ++i) {
    plans.push_back(found[i].second);
  }
  return plans;
}

std::string ShapeSequence(CursorShape shape, const TerminalCaps& caps) {
  if (caps.cursor == CursorStyle::LinuxConsole) {
    return shape == CursorShape::HalfBlock ? "\x1b[?4c" : "\x1b[?2c";
  }
  return shape == CursorShape::HalfBlock ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
}

// What the pen must be when a cell is written: exactly the cell's pen, or
// for a blank only its background.
struct PenNeed {
  Pen pen = 0;
  bool exact = true;
  std::uint8_t unused = 0;  // no padding: copied as one word
};

// The least bytes of any way from one pen to another. Each attribute that
// differs must end up set to the new pen's value, which has the same text
// whatever the sequences on the way: one sequence of just those is the
// shortest, unless a reset, which names both colours again, is shorter.
class PenChangeBytes {
 public:
  explicit PenChangeBytes(const TerminalCaps& caps) : lengths_(LengthsOf(caps.colour)) {}

  int Least(Pen from, Pen to) const {
    if (from == to) return 0;
    const int foreground = lengths_.foreground[to & 0x0F];
    const int background = lengths_.background[(to & PenBackground) >> 4];
    const bool blink = (to & PenBlink) != 0, underline = (to & PenUnderline) != 0;
    int attributes = 0, bytes = 3;  // ESC [ ... m
    const auto add = [&attributes, &bytes](bool differs, int length) {
      if (!differs) return;
      bytes += length + (attributes++ > 0 ? 1 : 0);
    };
    add(((from ^ to) & 0x0F) != 0, foreground);
    add(((from ^ to) & PenBackground) != 0, background);
    add(((from ^ to) & PenBlink) != 0, blink ? 1 : 2);
    add(((from ^ to) & PenUnderline) != 0, underline ? 1 : 2);
    const int reset =
        3 + 1 + 1 + foreground + 1 + background + (blink ? 2 : 0) + (underline ? 2 : 0);
    return std::min(bytes, reset);
  }

  // From any pen that meets one need to any that meets the next: where
  // only a background is asked for, only a change of it is sure.
  int Least(const PenNeed& from, const PenNeed& to) const {
    if (from.exact && to.exact) return Least(from.pen, to.pen);
    if (((from.pen ^ to.pen) & PenBackground) == 0) return 0;
    return 3 + lengths_.background[(to.pen & PenBackground) >> 4];
  }

 private:
  struct Lengths {
    std::array<std::uint8_t, 16> foreground;
    std::array<std::uint8_t, 8> background;
  };

  static const Lengths& LengthsOf(ColourDepth depth) {
    static const std::array<Lengths, 4> all = [] {
      std::array<Lengths, 4> lengths{};
      for (std::size_t d = 0; d < lengths.size(); ++d) {
        TerminalCaps caps;
        caps.colour = static_cast<ColourDepth>(d);
        for (int colour = 0; colour < 16; ++colour) {
          std::string text;
          AppendColour(text, false, colour, caps);
          lengths[d].foreground[colour] = static_cast<std::uint8_t>(text.size());
          if (colour >= 8) continue;
          text.clear();
          AppendColour(text, true, colour, caps);
          lengths[d].background[colour] = static_cast<std::uint8_t>(text.size());
        }
      }
      return lengths;
    }();
    return all[static_cast<std::size_t>(depth)];
  }

  const Lengths& lengths_;
};

// The least bytes that take the cursor columns on in a row: the cells
// written over (a byte or more each), or a move (ESC [ n C, or longer).
int ForwardBytes(int columns) {
  return columns <= 3 ? columns : columns < 10 ? 4 : 5;
}

// What writing the cells of one row that must change costs at least, left
// to right: the bytes of each glyph, and for a run of the same blank, which
// one erase may make, the least of a byte each and an erase (ESC [ n X);
// the changes of pen between them; and the bytes that take the cursor over
// each gap before the next.
struct RowDraw {
  int bytes = 0;
  bool empty = true;
  int first_column = 0;
  int last_column = -1;
  int cursor_column = -2;  // where the last cell leaves the cursor; -2 not known (an erase)
  PenNeed first, last;     // the needs of the first and the last cell written

  void Add(int column, int last_written, PenNeed need, int own_bytes, bool written,
           const PenChangeBytes& pens) {
    if (empty) {
      first = need;
      first_column = column;
      empty = false;
    } else {
      bytes += pens.Least(last, need) + ForwardBytes(column - last_column - 1);
    }
    bytes += own_bytes;
    last = need;
    last_column = last_written;
    cursor_column = !written ? -2 : last_written + 1 < ScreenColumns ? last_written + 1 : -1;
  }
};

// The cells of a frame's row that differ from those the terminal shows
// there (shown; nullptr where nothing is known), as the renderer writes
// them, erasing runs of a blank where erases keep the colour.
RowDraw DrawOf(const Frame& frame, int row, const ScreenCell* shown, bool erases,
               const OutputCharset& charset, const PenChangeBytes& pens) {
  RowDraw draw;
  const ScreenCell* cells = &frame.cells[CellIndex(row, 0)];
  if (shown != nullptr && SameCells(cells, shown)) return draw;
  const auto must_write = [cells, shown](int column) {
    return shown == nullptr || !(cells[column] == shown[column]);
  };
  for (int column = 0; column < ScreenColumns;) {
    if (shown != nullptr) {
      column = FirstDifference(cells, shown, column);
      if (column == ScreenColumns) break;
    }
    const ScreenCell& cell = cells[column];
    const bool blank = IsBlank(cell);
    if (!blank || !erases) {
      if (must_write(column)) {
        draw.Add(column, column, {cell.pen, !blank},
                 static_cast<int>(charset.Bytes(cell.character)), true, pens);
      }
      ++column;
      continue;
    }
    int count = 0, first_written = 0, last_written = 0;
    int end = column;
    for (; end < ScreenColumns && cells[end] == cell; ++end) {
      if (!must_write(end)) continue;
      if (count++ == 0) first_written = end;
      last_written = end;
    }
    if (count > 0) {
      draw.Add(first_written, last_written, {cell.pen, false}, std::min(count, 4), false, pens);
    }
    column = end;
  }
  return draw;
}

// Are eight cells the same? (As SameCells compares them.)
constexpr int BlankChunkCells = 8;
static_assert(ScreenColumns % BlankChunkCells == 0);
bool SameChunk(const ScreenCell* a, const ScreenCell* b) {
  using Chunk [[gnu::vector_size(BlankChunkCells * sizeof(ScreenCell))]] = std::uint64_t;
  Chunk left, right;
  std::memcpy(&left, a, sizeof left);
  std::memcpy(&right, b, sizeof right);
  const Chunk differ = left ^ right;
  return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

// The blanks of a frame by background, counted row by row.
struct FrameBlanks {
  std::optional<Pen> common_pen;  // the pen of the commonest blank, if there are blanks
  // From a row to the end: the blanks of the commonest background.
  std::array<int, ScreenRows + 1> common_from{};
};

// numbers, where known, says which rows are alike: a row like one above
// has its blanks, whose pens are known by then.
FrameBlanks BlanksOf(const Frame& frame, const RowNumbers* numbers = nullptr) {
  std::array<std::array<int, 8>, ScreenRows> row_counts{};
  std::array<int, 8> counts{};
  std::array<Pen, 8> pens{};
  std::array<int, 2 * ScreenRows> counted_in;  // by number, the row counted, else -1
  counted_in.fill(-1);
  FrameBlanks blanks;
  for (int row = 0; row < ScreenRows; ++row) {
    if (numbers != nullptr) {
      const int like = counted_in[numbers->target[row]];
      if (like >= 0) {
        for (int background = 0; background < 8; ++background) {
          row_counts[row][background] = row_counts[like][background];
          counts[background] += row_counts[like][background];
        }
        continue;
      }
      counted_in[numbers->target[row]] = row;
    }
    const int first = CellIndex(row, 0);
    const ScreenCell* cells = &frame.cells[first];
    // Eight blanks in the background of the row's first cell are counted
    // at once, the other cells one by one.
    const int first_background = (cells[0].pen & PenBackground) >> 4;
    const ScreenCell* blank_row = BlankRowOf(first_background);
    for (int column = 0; column < ScreenColumns; column += BlankChunkCells) {
      if (SameChunk(cells + column, blank_row + column)) {
        if (counts[first_background] == 0) pens[first_background] = frame.pens[first + column];
        counts[first_background] += BlankChunkCells;
        row_counts[row][first_background] += BlankChunkCells;
        continue;
      }
      for (int cell = column; cell < column + BlankChunkCells; ++cell) {
        if (!IsBlank(cells[cell])) continue;
        const int background = (cells[cell].pen & PenBackground) >> 4;
        if (counts[background]++ == 0) pens[background] = frame.pens[first + cell];
        ++row_counts[row][background];
      }
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most != 0) blanks.common_pen = pens[most - counts.begin()];
  for (int row = ScreenRows - 1; row >= 0; --row) {
    blanks.common_from[row] = blanks.common_from[row + 1] + row_counts[row][most - counts.begin()];
  }
  return blanks;
}

// What the rows of a frame cost at least to write after the start of each
// way tried: as the terminal shows them now, after a clear, or brought in
// by a scroll. Each row's is found when first asked for.
class RowCosts {
 public:
  RowCosts(const TerminalState& before, const Frame& frame, const TerminalCaps& caps,
           std::optional<Pen> common_pen, const RowNumbers& numbers)
      : numbers_(numbers),
        before_(before),
        frame_(frame),
        erases_(caps.erase_keeps_colour),
        charset_(*caps.charset),
        pens_(caps) {
    // A clear leaves the commonest blank where it can, else nothing known.
    if (common_pen && erases_ && caps.columns == ScreenColumns && caps.rows == ScreenRows) {
      cleared_to_ = BlankRowOf((*common_pen & PenBackground) >> 4);
    }
    std::array<int, 2 * ScreenRows> first_of;  // by number
    first_of.fill(-1);
    for (int row = 0; row < ScreenRows; ++row) {
      int& first = first_of[numbers.target[row]];
      if (first < 0) first = row;
      first_like_[row] = first;
    }
  }

  const PenChangeBytes& Pens() const { return pens_; }

  const RowDraw& AsTheyAre(int row) {
    if ((as_they_are_made_ & 1u << row) == 0) {
      // Made in place: a copy would go through memory, checked under the sanitizers.
      ::new (static_cast<void*>(&as_they_are_[row].draw)) RowDraw(
          numbers_.target[row] == numbers_.shown[row]
              ? RowDraw{}  // the same row: nothing to write
              : DrawOf(frame_, row, &before_.cells[CellIndex(row, 0)], erases_, charset_, pens_));
      as_they_are_made_ |= 1u << row;
    }
    return as_they_are_[row].draw;
  }

  const RowDraw& Cleared(int row) {
    row = first_like_[row];  // what a row costs after a clear depends on its cells alone
    if ((cleared_made_ & 1u << row) == 0) {
      ::new (static_cast<void*>(&cleared_[row].draw))
          RowDraw(DrawOf(frame_, row, cleared_to_, erases_, charset_, pens_));
      cleared_made_ |= 1u << row;
    }
    return cleared_[row].draw;
  }

  // A row that a scroll moves here from another.
  RowDraw Moved(int row, int from) const {
    if (numbers_.target[row] == numbers_.shown[from]) return {};  // moved to where it belongs
    return DrawOf(frame_, row, &before_.cells[CellIndex(from, 0)], erases_, charset_, pens_);
  }

  // A row a scroll brings in, blank in the background of the pen of the
  // incoming row's first cell where erases keep the colour, else unknown.
  RowDraw ScrolledIn(int row, int incoming) const {
    const int background = (frame_.pens[CellIndex(incoming, 0)] & PenBackground) >> 4;
    return DrawOf(frame_, row, erases_ ? BlankRowOf(background) : nullptr, erases_, charset_,
                  pens_);
  }

 private:
  const RowNumbers& numbers_;  // equal rows of the screen before and the frame
  const TerminalState& before_;
  const Frame& frame_;
  bool erases_;
  const OutputCharset& charset_;
  PenChangeBytes pens_;
  const ScreenCell* cleared_to_ = nullptr;
  std::array<int, ScreenRows> first_like_;  // the first row of the frame with the same cells
  // A row's costs, made when first asked for (a bit a row says which).
  union Slot {
    Slot() {}
    RowDraw draw;
  };
  std::array<Slot, ScreenRows> as_they_are_;
  std::array<Slot, ScreenRows> cleared_;
  std::uint32_t as_they_are_made_ = 0, cleared_made_ = 0;
};

}  // namespace

namespace {

// LookOf, made part of the loop over a frame's cells.
[[gnu::always_inline]] inline CellLook CellLookOf(std::uint8_t character, std::uint8_t attribute,
                                                  bool mono, const TerminalCaps& caps,
                                                  bool blink_visible) {
  Pen pen = mono ? MonoPen(attribute) : attribute;
  bool blinks = false;
  if ((pen & PenBlink) != 0 && caps.blink == BlinkBy::Renderer) {
    pen &= static_cast<Pen>(~PenBlink);
    blinks = character != ' ' && character != 0;
    if (!blink_visible) character = ' ';
  }
  return {Normalized(character, pen), pen, blinks};
}

}  // namespace

CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool mono, const TerminalCaps& caps,
                bool blink_visible) {
  return CellLookOf(character, attribute, mono, caps, blink_visible);
}

namespace {

// How a cell of each attribute shows, for one kind of screen, in one word
// (read with one access): its pen, the pen it shows a blank in, whether its
// character shows as a blank (a blink in its hidden phase) and whether the
// renderer blinks it.
using AttributeLook = std::uint64_t;
constexpr int LookBlankPenShift = 16;
constexpr AttributeLook LookHides = std::uint64_t{1} << 32;
constexpr AttributeLook LookBlinks = std::uint64_t{1} << 33;
using AttributeLooks = std::array<AttributeLook, 256>;

// The looks of every attribute, made once from the cell's look for each
// mode, blinker and blink phase.
const AttributeLooks& AttributeLooksOf(bool mono, bool renderer_blinks, bool blink_visible) {
  static const std::array<AttributeLooks, 8> all = [] {
    std::array<AttributeLooks, 8> tables{};
    for (int kind = 0; kind < 8; ++kind) {
      TerminalCaps caps;
      caps.blink = (kind & 2) != 0 ? BlinkBy::Renderer : BlinkBy::Terminal;
      for (int attribute = 0; attribute < 256; ++attribute) {
        const auto code = static_cast<std::uint8_t>(attribute);
        const CellLook letter = CellLookOf('A', code, (kind & 1) != 0, caps, (kind & 4) != 0);
        const CellLook blank = CellLookOf(' ', code, (kind & 1) != 0, caps, (kind & 4) != 0);
        tables[kind][attribute] = letter.pen | AttributeLook{blank.cell.pen} << LookBlankPenShift |
                                  (letter.cell.character == ' ' ? LookHides : 0) |
                                  (letter.blinks ? LookBlinks : 0);
      }
    }
    return tables;
  }();
  return all[(mono ? 1 : 0) | (renderer_blinks ? 2 : 0) | (blink_visible ? 4 : 0)];
}

}  // namespace

Frame FrameOf(const Display& display, const TerminalCaps& caps, bool blink_visible) {
  static_assert(ColourBufferBytes >= ShownBytes && MonoBufferBytes >= ShownBytes);
  Frame frame;
  const AttributeLooks& looks = AttributeLooksOf(display.Mode() == ModeMonochrome,
                                                 caps.blink == BlinkBy::Renderer, blink_visible);
  const std::uint8_t* bytes = display.Current().Data();
  bool blinks = false;
  // Four cells at a time, in words: each access to memory is checked under
  // the sanitizers. A cell is its character, a zero byte and its pen.
  static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, pen) == 2);
  static_assert(std::endian::native == std::endian::little);
  constexpr int Group = 4;
  static_assert(CellCount % Group == 0);
  for (int index = 0; index < CellCount; index += Group) {
    std::uint64_t memory;
    std::memcpy(&memory, bytes + 2 * index, sizeof memory);
    std::uint64_t first_cells = 0, last_cells = 0, pens = 0;
    for (int i = 0; i < Group; ++i) {
      const auto code = static_cast<std::uint8_t>(memory >> 16 * i);
      const AttributeLook look = looks[static_cast<std::uint8_t>(memory >> (16 * i + 8))];
      const std::uint64_t pen = look & 0xFFFF;
      const bool blank = code == 0 || code == ' ' || (look & LookHides) != 0;
      const std::uint64_t cell =
          blank ? ' ' | (look >> LookBlankPenShift & 0xFFFF) << 16 : code | pen << 16;
      (i < 2 ? first_cells : last_cells) |= cell << 32 * (i % 2);
      pens |= pen << 16 * i;
      blinks |= (look & LookBlinks) != 0 && code != 0 && code != ' ';
    }
    std::memcpy(static_cast<void*>(&frame.cells[index]), &first_cells, sizeof first_cells);
    std::memcpy(static_cast<void*>(&frame.cells[index + 2]), &last_cells, sizeof last_cells);
    std::memcpy(&frame.pens[index], &pens, sizeof pens);
  }
  frame.blinks = blinks;
  frame.cursor = display.Cursor();
  return frame;
}

std::string PenChange(std::optional<Pen> from, Pen to, const TerminalCaps& caps) {
  std::string out;
  AppendPenChange(out, from, to, caps);
  return out;
}

std::string CursorMove(const TerminalState& state, int row, int column) {
  std::string out;
  MoveSequence(state, row, column).AppendTo(out);
  return out;
}

std::string DefaultCursorShape(const TerminalCaps& caps) {
  return caps.cursor == CursorStyle::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

namespace {

// The rows (a bit each) that the terminal already shows as the frame has them.
std::uint32_t SameRows(const TerminalState& state, const Frame& frame) {
  std::uint32_t rows = 0;
  for (int row = 0; row < ScreenRows; ++row) {
    if (SameRow(state.cells, row, frame.cells, row)) rows |= 1u << row;
  }
  return rows;
}

bool CursorShown(const HardwareCursor& cursor) {
  return cursor.visible && cursor.row >= 0 && cursor.row < ScreenRows && cursor.column >= 0 &&
         cursor.column < ScreenColumns;
}

// What every way sends for the cursor, besides moving it: that it hides,
// or its shape and that it shows.
std::size_t CursorBytes(const TerminalState& state, const HardwareCursor& cursor,
                        const TerminalCaps& caps) {
  if (!CursorShown(cursor)) return state.cursor_visible != false ? 6 : 0;
  return (state.cursor_shape != cursor.shape ? ShapeSequence(cursor.shape, caps).size() : 0) +
         (state.cursor_visible != true ? 6 : 0);
}

// The bytes of one plan; state becomes the result. blank_pen is the pen of
// the frame's commonest blank, for the clears; same_rows the rows the state
// showed as the frame before the plan (none when the state is unknown). A plan that reaches
// give_up_at bytes cannot win: it stops there, its bytes and state unfinished.
// The bytes go to out, which starts empty.
void RenderPlan(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                const Plan& plan, std::optional<Pen> blank_pen, std::uint32_t same_rows,
                std::string& out, std::size_t give_up_at = SIZE_MAX) {
  FrameWriter writer(state, caps, out);
  const HardwareCursor& cursor = frame.cursor;
  const bool cursor_shown = CursorShown(cursor);

  if (plan.kind == Plan::Kind::Clear) {
    state.known = true;
    state.row = 0;
    state.column = 0;
    if (blank_pen && caps.erase_keeps_colour && caps.columns == ScreenColumns &&
        caps.rows == ScreenRows) {
      // The terminal is the PC's screen: clear it straight to the commonest blank.
      AppendPenChange(out, std::nullopt, *blank_pen, caps);
      out += "\x1b[H\x1b[2J";
      state.pen = *blank_pen;
      FillRows(state.cells, 0, ScreenRows,
               ScreenCell{' ', static_cast<Pen>(*blank_pen & PenBackground)});
    } else {
      out += "\x1b[0m\x1b[H\x1b[2J";
      out += PaintMargin(caps);
      FillRows(state.cells, 0, ScreenRows, UnknownCell);
      state.pen.reset();
    }
  }
  if (state.cursor_visible != cursor_shown && !cursor_shown) {
    out += "\x1b[?25l";
    state.cursor_visible = false;
  }
  if (plan.kind == Plan::Kind::Scroll) {
    const int incoming = plan.count > 0 ? plan.bottom : plan.top;
    writer.ScrollRegion(plan.top, plan.bottom, plan.count, frame.pens[CellIndex(incoming, 0)]);
  } else if (plan.kind == Plan::Kind::ClearFrom) {
    writer.ClearFrom(plan.top, *blank_pen);
  }
  // The rows the plan's start changed are no longer known to be the same.
  const auto rows_from = [](int first, int last) {
    return ((2u << last) - 1) & ~((1u << first) - 1);
  };
  std::uint32_t unsure = 0;
  if (plan.kind == Plan::Kind::Clear) {
    unsure = rows_from(0, ScreenRows - 1);
  } else if (plan.kind == Plan::Kind::ClearFrom) {
    unsure = rows_from(plan.top, ScreenRows - 1);
  } else if (plan.kind == Plan::Kind::Scroll) {
    unsure = rows_from(plan.top, plan.bottom);
  }
  for (int row = 0; row < ScreenRows; ++row) {
    if (out.size() >= give_up_at) return;
    const std::uint32_t bit = 1u << row;
    if ((unsure & bit) != 0) {
      writer.DrawRow(row, frame, false);
    } else if ((same_rows & bit) == 0) {
      writer.DrawRow(row, frame, true);
    }
  }

  if (cursor_shown) {
    writer.Move(cursor.row, cursor.column);
    if (state.cursor_shape != cursor.shape) {
      out += ShapeSequence(cursor.shape, caps);
      state.cursor_shape = cursor.shape;
    }
    if (state.cursor_visible != true) {
      out += "\x1b[?25h";
      state.cursor_visible = true;
    }
  }
  writer.EndGlyphs();
}

// The other ways worth trying beside a plain difference.
Plans OtherPlans(const RowNumbers& numbers, const TerminalCaps& caps, const FrameBlanks& blanks,
                 std::uint32_t same_rows) {
  Plans plans = ScrollPlans(numbers);
  plans.push_back({Plan::Kind::Clear});
  // A clear to the end of the screen fills with the current background
  // only where erases keep the colour, and on a bigger terminal it would
  // also clear the margin.
  if (!caps.erase_keeps_colour || caps.columns != ScreenColumns || caps.rows != ScreenRows ||
      !blanks.common_pen) {
    return plans;
  }
  // Worth a try only from a row on which the rest of the screen is mostly
  // that blank and something changes: the first such row, and the first
  // row that changes if it is one.
  const auto mostly_blank = [&](int row) {
    return blanks.common_from[row] * 4 >= (ScreenRows - row) * ScreenColumns * 3;
  };
  int first_changed = 1;
  while (first_changed < ScreenRows && (same_rows & 1u << first_changed) != 0) ++first_changed;
  for (int row = 1; row < first_changed && row < ScreenRows; ++row) {
    if (mostly_blank(row)) {
      plans.push_back({Plan::Kind::ClearFrom, row});
      break;
    }
  }
  if (first_changed < ScreenRows && mostly_blank(first_changed)) {
    plans.push_back({Plan::Kind::ClearFrom, first_changed});
  } else {
    for (int row = first_changed + 1; row < ScreenRows; ++row) {
      if (mostly_blank(row)) {
        plans.push_back({Plan::Kind::ClearFrom, row});
        break;
      }
    }
  }
  return plans;
}

// Fewer bytes than this a plan cannot take, known before it is tried: what
// its start must send, what every way sends for the cursor (common), and
// what the cells it must then write cost at least, with the moves from row
// to row: where the cursor is known, the shortest move, else a line feed
// to the next row, or ESC [ n B or longer. The rows a plan's start leaves
// as they are need what the plain difference writes there, and the rows a
// scroll moves what differs from the rows moved there.
std::size_t LeastBytes(const Plan& plan, const TerminalCaps& caps, std::optional<Pen> common_pen,
                       RowCosts& costs, const HardwareCursor& cursor, std::size_t common,
                       std::size_t enough) {
  std::size_t bytes = common;
  std::optional<PenNeed> pen;  // what the pen is known to be before the next row's cells
  int last_row = -1;           // of the last cell written; -1 none, or the cursor is unknown
  int cursor_column = -2;      // the cursor's column there, -2 if not known
  const auto move = [&](int row, int column) -> std::size_t {
    if (last_row < 0) return 0;
    if (cursor_column == -2) return row == last_row + 1 ? 1 : 4;
    const std::size_t shortest =
        MoveSequence<SequenceLength>(last_row, cursor_column, row, column).Size();
    if (row != last_row) return shortest;
    return std::min(shortest, static_cast<std::size_t>(column - cursor_column));  // or write over
  };
  const auto draw = [&](int row, const RowDraw& cells) {
    if (cells.empty) return;
    bytes += static_cast<std::size_t>(cells.bytes) + move(row, cells.first_column);
    if (pen) bytes += static_cast<std::size_t>(costs.Pens().Least(*pen, cells.first));
    pen = cells.last;
    last_row = row;
    cursor_column = cells.cursor_column;
  };
  const auto as_they_are = [&](int first, int last) {
    for (int row = first; row <= last && bytes < enough; ++row) draw(row, costs.AsTheyAre(row));
  };
  const auto cleared = [&](int first) {
    for (int row = first; row < ScreenRows && bytes < enough; ++row) draw(row, costs.Cleared(row));
  };
  switch (plan.kind) {
    case Plan::Kind::Difference:
      return 0;
    case Plan::Kind::Clear:
      if (common_pen && caps.erase_keeps_colour && caps.columns == ScreenColumns &&
          caps.rows == ScreenRows) {
        bytes += PenChange(std::nullopt, *common_pen, caps).size() + 7;
        pen = PenNeed{*common_pen, true};
      } else {
        bytes += 11;
      }
      last_row = 0;  // the cursor is home
      cursor_column = 0;
      cleared(0);
      break;
    case Plan::Kind::ClearFrom:
      bytes += 3;
      as_they_are(0, plan.top - 1);
      cleared(plan.top);
      break;
    case Plan::Kind::Scroll: {
      const bool whole_terminal =
          plan.top == 0 && plan.bottom == ScreenRows - 1 && caps.rows == ScreenRows;
      const int rows = plan.count > 0 ? plan.count : -plan.count;
      bytes += (whole_terminal ? 0 : 9) + static_cast<std::size_t>(rows * (plan.count > 0 ? 1 : 2));
      const int first = plan.count > 0 ? plan.bottom + 1 - rows : plan.top;
      const int incoming = plan.count > 0 ? plan.bottom : plan.top;
      as_they_are(0, plan.top - 1);
      for (int row = plan.top; row <= plan.bottom && bytes < enough; ++row) {
        const bool comes_in = row >= first && row < first + rows;
        draw(row, comes_in ? costs.ScrolledIn(row, incoming) : costs.Moved(row, row + plan.count));
      }
      as_they_are(plan.bottom + 1, ScreenRows - 1);
      break;
    }
  }
  // Then the cursor goes to its place, from where it is if that is known.
  if (CursorShown(cursor) && last_row >= 0 && cursor_column != -2) {
    bytes +=
        MoveSequence<SequenceLength>(last_row, cursor_column, cursor.row, cursor.column).Size();
  }
  return bytes;
}

}  // namespace

// What the terminal showed before the plain difference was drawn, kept
// without a copy of the whole screen: the difference draws only the rows
// that differ, so the others are the same after it.
class StateBefore {
 public:
  StateBefore(const TerminalState& state, std::uint32_t same_rows)
      : same_rows_(same_rows),
        row_(state.row),
        column_(state.column),
        pen_(state.pen),
        cursor_visible_(state.cursor_visible),
        cursor_shape_(state.cursor_shape) {
    // All that a state holds besides its cells is kept here: a field more
    // and this no longer builds.
    [[maybe_unused]] const auto& [known, cells, row, column, pen, visible, shape] = state;
    assert(known);
    ForDrawnRows([&](std::size_t first) {
      std::copy_n(state.cells.begin() + first, ScreenColumns, kept_rows.begin() + first);
    });
  }

  // The state before, made from the one after the difference.
  void Into(TerminalState& before, const TerminalState& after) const {
    before = after;
    before.row = row_;
    before.column = column_;
    before.pen = pen_;
    before.cursor_visible = cursor_visible_;
    before.cursor_shape = cursor_shape_;
    ForDrawnRows([&](std::size_t first) {
      std::copy_n(kept_rows.begin() + first, ScreenColumns, before.cells.begin() + first);
    });
  }

 private:
  template <typename Each>
  void ForDrawnRows(Each each) const {
    for (int row = 0; row < ScreenRows; ++row) {
      if ((same_rows_ & 1u << row) == 0) each(static_cast<std::size_t>(CellIndex(row, 0)));
    }
  }

  // The rows the difference draws, where they are in a grid; kept from frame to frame.
  static thread_local CellGrid kept_rows;
  std::uint32_t same_rows_;
  int row_, column_;
  std::optional<Pen> pen_;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
};

thread_local CellGrid StateBefore::kept_rows;

// The shortest of the ways found: the plain difference, a clear and redraw,
// a clear from a row on, or a scroll of any region by any count first. A
// way that cannot be shorter than the best so far is not drawn at all.
void RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps,
                 std::string& out) {
  out.clear();
  if (!state.known) {
    RenderPlan(state, frame, caps, {Plan::Kind::Clear}, BlanksOf(frame).common_pen, 0, out);
  } else {
    const std::uint32_t same_rows = SameRows(state, frame);
    const StateBefore kept(state, same_rows);
    RenderPlan(state, frame, caps, {}, std::nullopt, same_rows, out);
    if (out.size() > TryOtherWaysAbove) {
      thread_local TerminalState before;
      kept.Into(before, state);
      const RowNumbers numbers = NumberRows(before.cells, frame.cells, same_rows);
      const FrameBlanks blanks = BlanksOf(frame, &numbers);
      RowCosts costs(before, frame, caps, blanks.common_pen, numbers);
      const std::size_t cursor_bytes = CursorBytes(before, frame.cursor, caps);
      // The ways tried are drawn in memory kept from frame to frame.
      thread_local TerminalState trial;
      thread_local std::string bytes;
      for (const Plan& plan : OtherPlans(numbers, caps, blanks, same_rows)) {
        const std::size_t least = LeastBytes(plan, caps, blanks.common_pen, costs, frame.cursor,
                                             cursor_bytes, out.size());
        if (least >= out.size()) continue;
        trial = before;
        bytes.clear();
        RenderPlan(trial, frame, caps, plan, blanks.common_pen, same_rows, bytes, out.size());
        // A bound above what a way takes would pass over shorter ways.
        assert(bytes.size() >= least);
        if (bytes.size() < out.size()) {
          out.swap(bytes);
          state = trial;
        }
      }
    }
  }
  if (caps.synchronized_update && out.size() > SynchronizeAbove) {
    out.insert(0, "\x1b[?2026h");
    out += "\x1b[?2026l";
  }
}

std::string RenderFrame(TerminalState& state, const Frame& frame, const TerminalCaps& caps) {
  std::string out;
  RenderFrame(state, frame, caps, out);
  return out;
}

}  // namespace pc
