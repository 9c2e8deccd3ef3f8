#include "tests/terminal/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal/palette.h"

namespace terminal_test {
namespace {

std::uint32_t Packed(pc::Rgb rgb) {
  return static_cast<std::uint32_t>(rgb.r) << 16 | rgb.g << 8 | rgb.b;
}

void CollectAnswer(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

// What a PC colour must look like on a terminal of this depth.
std::uint32_t Expected(int colour, bool background, pc::ColourDepth depth) {
  switch (depth) {
    case pc::ColourDepth::TrueColour:
      return Packed(pc::CgaColour(colour));
    case pc::ColourDepth::Palette256:
      return static_cast<std::uint32_t>(pc::NearestPaletteIndex(colour));
    case pc::ColourDepth::Ansi8:
    case pc::ColourDepth::Ansi16:
      return static_cast<std::uint32_t>(pc::AnsiHue(colour) + (!background && colour >= 8 ? 8 : 0));
  }
  return 0;
}

// Compared as words: a call of memcmp costs more than a row's compare.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
    std::uint64_t left, right;
    std::memcpy(&left, a + at, sizeof left);
    std::memcpy(&right, b + at, sizeof right);
    if (left != right) return false;
  }
  for (; at < size; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns, pc::ColourDepth depth)
    : vterm_(vterm_new(rows, columns)), depth_(depth) {
  SizeDrawn(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, CollectAnswer, &answers_);
  screen_ = vterm_obtain_screen(vterm_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      return OnTermProp(prop, value, self);
    };
    c.bell = &EmulatedTerminal::OnBell;
    c.damage = [](VTermRect rect, void* self) {
      return OnDamage(rect.start_row, rect.end_row, rect.start_col, rect.end_col, self);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Damage comes as one span a row, handed over at the end of each feed.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_ROW);
  Reset();
}

void EmulatedTerminal::Reset() {
  answers_.clear();
  cursor_visible_ = true;
  cursor_blink_ = false;
  cursor_shape_ = 1;
  bells_ = 0;
  last_cells_.clear();             // nothing checked yet: every cell is compared next
  vterm_screen_reset(screen_, 1);  // tells the cursor's properties again
  vterm_screen_flush_damage(screen_);
}

int EmulatedTerminal::OnDamage(int start_row, int end_row, int start_column, int end_column,
                               void* self) {
  auto* terminal = static_cast<EmulatedTerminal*>(self);
  const int rows = terminal->rows_, columns = terminal->columns_;
  start_column = std::max(start_column, 0);
  end_column = std::min(end_column, columns);
  for (int row = std::max(start_row, 0); row < std::min(end_row, rows); ++row) {
    if (start_column >= end_column) break;
    terminal->drawn_rows_[static_cast<std::size_t>(row)] = 1;
    std::fill(terminal->drawn_.begin() + row * columns + start_column,
              terminal->drawn_.begin() + row * columns + end_column, 1);
  }
  return 1;
}

EmulatedTerminal::~EmulatedTerminal() {
  vterm_free(vterm_);
}

int EmulatedTerminal::OnTermProp(int prop, const void* value, void* self) {
  auto* terminal = static_cast<EmulatedTerminal*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORBLINK) terminal->cursor_blink_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) terminal->cursor_shape_ = v->number;
  return 1;
}

int EmulatedTerminal::OnBell(void* self) {
  ++static_cast<EmulatedTerminal*>(self)->bells_;
  return 1;
}

void EmulatedTerminal::Feed(std::string_view bytes) {
  if (!eight_bit_) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
  } else {
    std::string utf8;
    for (const char byte : bytes) pc::AppendUtf8(static_cast<unsigned char>(byte), utf8);
    vterm_input_write(vterm_, utf8.data(), utf8.size());
  }
  vterm_screen_flush_damage(screen_);
}

void EmulatedTerminal::Resize(int rows, int columns) {
  vterm_screen_flush_damage(screen_);
  SizeDrawn(rows, columns);
  vterm_set_size(vterm_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

void EmulatedTerminal::SizeDrawn(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  drawn_.assign(static_cast<std::size_t>(rows * columns), 0);
  drawn_rows_.assign(static_cast<std::size_t>(rows), 0);
}

std::string EmulatedTerminal::RowText(int row, int columns) const {
  std::string text;
  for (int column = 0; column < columns; ++column)
    pc::AppendUtf8(Cell(row, column).character, text);
  return text;
}

std::string EmulatedTerminal::TakeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

ShownCell EmulatedTerminal::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  ShownCell shown;
  shown.character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  shown.blink = cell.attrs.blink != 0;
  shown.underline = cell.attrs.underline != 0;
  shown.default_background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  const auto colour = [this](VTermColor c, bool bold) -> std::uint32_t {
    // Indexed colours are compared by index: palettes differ between terminals.
    const bool sixteen = depth_ == pc::ColourDepth::Ansi8 || depth_ == pc::ColourDepth::Ansi16;
    if (sixteen && VTERM_COLOR_IS_INDEXED(&c)) {
      return c.indexed.idx + (bold && c.indexed.idx < 8 ? 8u : 0u);
    }
    if (depth_ == pc::ColourDepth::Palette256 && VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return static_cast<std::uint32_t>(c.rgb.red) << 16 | c.rgb.green << 8 | c.rgb.blue;
  };
  shown.foreground = colour(cell.fg, cell.attrs.bold != 0);
  shown.background = colour(cell.bg, false);
  // In reverse video the text's colour is the cell's, and the cell's the text's.
  if (cell.attrs.reverse != 0) {
    std::swap(shown.foreground, shown.background);
    shown.default_background = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  }
  return shown;
}

int EmulatedTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row;
}

int EmulatedTerminal::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col;
}

bool EmulatedTerminal::PenIsDefault() const {
  VTermState* state = vterm_obtain_state(vterm_);
  VTermValue value;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  const bool fg = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  const bool bg = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
  const bool blink = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  return fg && bg && !blink && value.boolean == 0;
}

const char* EmulatedTerminal::CellDifference(int row, int column, std::uint8_t character,
                                             std::uint8_t attribute, bool mono,
                                             GlyphShape shape) const {
  const ShownCell shown = Cell(row, column);
  const char32_t glyph = pc::Cp437ToUnicode(character);
  const char32_t want = shape != nullptr ? shape(character) : glyph;
  const bool blank = glyph == U' ';
  const bool any_shape =
      want == 0 && (shown.character == glyph || (shown.character > U' ' && shown.character < 0x7F));
  int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
  bool blink = (attribute & 0x80) != 0;
  if (mono) {
    const bool reverse = background == 7 && (attribute & 0x07) == 0;
    foreground = reverse ? 0 : (attribute & 0x07) == 0 ? 0 : (attribute & 0x08) ? 15 : 7;
    background = reverse ? 7 : 0;
  }
  // A terminal of fewer glyphs shows a full block that does not blink as
  // what it is: the whole cell in its colour.
  if (shape != nullptr && character == 0xDB && !blink) {
    if (shown.character != U' ') return "character";
    if (shown.default_background || shown.background != Expected(foreground, false, depth_)) {
      return "background";
    }
    return nullptr;
  }
  if (shown.character != want && !any_shape) return "character";
  if (shown.default_background || shown.background != Expected(background, true, depth_)) {
    return "background";
  }
  if (!blank && shown.foreground != Expected(foreground, false, depth_)) return "foreground";
  if (!blank && shown.blink != blink) return "blink";
  return nullptr;
}

namespace {

std::string Describe(int row, int column, const char* wrong, const ShownCell& shown,
                     std::uint8_t character, std::uint8_t attribute) {
  char text[200];
  std::snprintf(text, sizeof text,
                "row %d column %d: %s differs (shows U+%04X fg %06X bg %06X%s, PC has %02X "
                "attribute %02X)",
                row + 1, column + 1, wrong, static_cast<unsigned>(shown.character),
                shown.foreground, shown.background, shown.default_background ? " default" : "",
                character, attribute);
  return text;
}

}  // namespace

std::string EmulatedTerminal::CursorDifference(const pc::HardwareCursor& cursor) const {
  if (cursor_visible_ != cursor.visible) {
    return cursor.visible ? "cursor hidden, PC shows it" : "cursor shown, PC hides it";
  }
  if (cursor.visible && (CursorRow() != cursor.row || CursorColumn() != cursor.column)) {
    char text[200];
    std::snprintf(text, sizeof text, "cursor at row %d column %d, PC has row %d column %d",
                  CursorRow() + 1, CursorColumn() + 1, cursor.row + 1, cursor.column + 1);
    return text;
  }
  return "";
}

std::string EmulatedTerminal::DifferenceFrom(const std::vector<std::uint8_t>& cells,
                                             const pc::HardwareCursor& cursor, bool mono,
                                             GlyphShape shape) const {
  for (int row = 0; row < std::min(rows_, pc::ScreenRows); ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const std::uint8_t character = cells[pc::CellOffset(row, column)];
      const std::uint8_t attribute = cells[pc::CellOffset(row, column) + 1];
      if (const char* wrong = CellDifference(row, column, character, attribute, mono, shape)) {
        return Describe(row, column, wrong, Cell(row, column), character, attribute);
      }
    }
  }
  return CursorDifference(cursor);
}

std::string EmulatedTerminal::DifferenceSinceLast(const std::vector<std::uint8_t>& cells,
                                                  const pc::HardwareCursor& cursor, bool mono) {
  const bool all = last_cells_.size() != cells.size();
  std::uint32_t rows_compared = 0;  // a bit a row
  for (int row = 0; row < pc::ScreenRows; ++row) {
    const std::size_t row_at = pc::CellOffset(row, 0);
    const bool row_drawn = row < rows_ && drawn_rows_[static_cast<std::size_t>(row)];
    if (!all && !row_drawn && SameBytes(&cells[row_at], &last_cells_[row_at], pc::RowBytes)) {
      continue;
    }
    rows_compared |= 1u << row;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const std::size_t at = pc::CellOffset(row, column);
      const std::uint8_t character = cells[at];
      const std::uint8_t attribute = cells[at + 1];
      const bool changed = all || last_cells_[at] != character || last_cells_[at + 1] != attribute;
      const bool drawn = row_drawn && column < columns_ &&
                         drawn_[static_cast<std::size_t>(row * columns_ + column)];
      if (!changed && !drawn) continue;
      if (const char* wrong = CellDifference(row, column, character, attribute, mono, nullptr)) {
        last_cells_.clear();  // still wrong: compare everything next time
        return Describe(row, column, wrong, Cell(row, column), character, attribute);
      }
    }
  }
  if (all) {
    KnownToShow(cells);
  } else {
    // Only the rows compared can have changed.
    for (int row = 0; row < pc::ScreenRows; ++row) {
      if ((rows_compared & 1u << row) == 0) continue;
      const std::size_t row_at = pc::CellOffset(row, 0);
      std::copy_n(cells.begin() + row_at, pc::RowBytes, last_cells_.begin() + row_at);
    }
    ClearDrawn();
  }
  return CursorDifference(cursor);
}

void EmulatedTerminal::KnownToShow(const std::vector<std::uint8_t>& cells) {
  last_cells_ = cells;
  ClearDrawn();
}

void EmulatedTerminal::ClearDrawn() {
  for (int row = 0; row < rows_; ++row) {
    if (!drawn_rows_[static_cast<std::size_t>(row)]) continue;
    drawn_rows_[static_cast<std::size_t>(row)] = 0;
    std::fill_n(drawn_.begin() + row * columns_, columns_, 0);
  }
}

}  // namespace terminal_test
