#include "console/line_editor.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/console_state.h"
#include "console/fault.h"
#include "console/key_labels.h"
#include "platform/host.h"

namespace console {
namespace {

bool IsWordCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int Width() {
  return State().ScreenWidth;
}

void MovePrintPosition(ScreenPlace place) {
  ConsoleState& state = State();
  state.PrintRow = static_cast<std::uint8_t>(place.row);
  state.PrintColumn = static_cast<std::uint8_t>(place.column);
  PlaceHardwareCursor();
}

// Resolves a wrap pending at the print position with a line end; when that
// scrolls the window, the line's first row moves up with the rest.
void ResolveWrap(LineEditor& editor) {
  const ConsoleState& state = State();
  if (state.PrintColumn <= state.ScreenWidth) return;
  if (state.PrintRow >= state.WindowBottom) --editor.start_row;
  LineEnd();
}

// Draws characters from the print position on by the screen rule, one row
// at a time.
void Echo(LineEditor& editor, const std::uint8_t* characters, int count) {
  while (count > 0) {
    ResolveWrap(editor);
    const int row_count = std::min(count, Width() - State().PrintColumn + 1);
    WriteScreenChars(characters, row_count);
    characters += row_count;
    count -= row_count;
  }
}

// What a shortened line leaves behind is drawn over with these.
constexpr std::array<std::uint8_t, LineEditor::MaxLength> Blanks = [] {
  std::array<std::uint8_t, LineEditor::MaxLength> blanks{};
  blanks.fill(' ');
  return blanks;
}();

// Where drawing the character at the index starts: a cell in column 1 is
// reached through the wrap pending behind the row above, so that a line
// growing onto a new row from row 24 scrolls the window.
ScreenPlace DrawingPlaceOf(const LineEditor& editor, int index) {
  const int width = Width();
  const int offset = editor.start_column - 1 + index;
  if (index > 0 && offset % width == 0) return {editor.start_row + (offset - 1) / width, width + 1};
  return {editor.start_row + offset / width, offset % width + 1};
}

// The print position and the cursor go to the cell of the index: behind a
// line that ends in column 80 that is column 1 of the next row, and from
// row 24 the window scrolls up to reach it.
void PlaceCursor(LineEditor& editor, int index) {
  MovePrintPosition(DrawingPlaceOf(editor, index));
  ResolveWrap(editor);
}

// Shows the line again from the first changed character to its end, blanks
// the cells a shortened line no longer covers, and puts the cursor back.
void Redraw(LineEditor& editor, int first, int old_length) {
  MovePrintPosition(DrawingPlaceOf(editor, first));
  StartScreenText();
  Echo(editor, editor.line.data() + first, editor.length - first);
  Echo(editor, Blanks.data(), old_length - std::max(first, static_cast<int>(editor.length)));
  PlaceCursor(editor, editor.cursor_index);
}

void SetLength(LineEditor& editor, int length) {
  editor.length = static_cast<std::uint16_t>(length);
  editor.line[editor.length] = 0;
}

// Puts characters into the line at the cursor: inserted, or over the ones
// there; a group that would pass 255 characters is refused whole.
void PutCharacters(LineEditor& editor, const std::uint8_t* characters, int count) {
  if (count == 0) return;
  const int cursor = editor.cursor_index;
  const int old_length = editor.length;
  const int new_length =
      editor.insert_mode ? old_length + count : std::max(old_length, cursor + count);
  if (new_length > LineEditor::MaxLength) {
    RingBell();
    return;
  }
  if (editor.insert_mode) {
    std::copy_backward(editor.line.begin() + cursor, editor.line.begin() + old_length,
                       editor.line.begin() + old_length + count);
  }
  std::copy(characters, characters + count, editor.line.begin() + cursor);
  SetLength(editor, new_length);
  editor.cursor_index = static_cast<std::uint16_t>(cursor + count);
  Redraw(editor, cursor, old_length);
}

void PutTypedAhead(LineEditor& editor) {
  const int count = editor.typed_ahead_count;
  editor.typed_ahead_count = 0;
  PutCharacters(editor, editor.typed_ahead.data(), count);
}

void PutBlanks(LineEditor& editor, int count) {
  PutCharacters(editor, Blanks.data(), count);
}

void EraseAt(LineEditor& editor, int index) {
  const int old_length = editor.length;
  std::copy(editor.line.begin() + index + 1, editor.line.begin() + old_length,
            editor.line.begin() + index);
  SetLength(editor, old_length - 1);
  Redraw(editor, index, old_length);
}

void CutAt(LineEditor& editor, int index) {
  const int old_length = editor.length;
  SetLength(editor, index);
  editor.cursor_index = static_cast<std::uint16_t>(index);
  Redraw(editor, index, old_length);
}

void MoveTo(LineEditor& editor, int index) {
  editor.cursor_index = static_cast<std::uint16_t>(index);
  PlaceCursor(editor, index);
}

int WordLeftOf(const LineEditor& editor) {
  int i = editor.cursor_index;
  while (i > 0 && !IsWordCharacter(editor.line[i - 1])) --i;
  while (i > 0 && IsWordCharacter(editor.line[i - 1])) --i;
  return i;
}

int WordRightOf(const LineEditor& editor) {
  int i = editor.cursor_index;
  while (i < editor.length && IsWordCharacter(editor.line[i])) ++i;
  while (i < editor.length && !IsWordCharacter(editor.line[i])) ++i;
  return i;
}

// The screen cursor goes to the line's end (the line drawn from the cursor
// on).
void DrawToEnd(LineEditor& editor) {
  PlaceCursor(editor, editor.cursor_index);
  StartScreenText();
  Echo(editor, editor.line.data() + editor.cursor_index, editor.length - editor.cursor_index);
}

// Enter: the print position is left where the cursor stood, as printing the
// line up to the cursor leaves it; behind a row filled to column 80 that is
// the wrap pending there, so the line end that follows takes the next row and
// leaves no empty row between.
void Finish(LineEditor& editor) {
  DrawToEnd(editor);
  const ScreenPlace cursor = DrawingPlaceOf(editor, editor.cursor_index);
  State().PrintRow = static_cast<std::uint8_t>(cursor.row);
  State().PrintColumn = static_cast<std::uint8_t>(cursor.column);
  editor.done = true;
}

// "*Break*" right behind the line, then the fault stop's end.
[[noreturn]] void Break(LineEditor& editor) {
  DrawToEnd(editor);
  // Behind a line that fills its last row, not over its last character.
  ResolveWrap(editor);
  pc::Machine& machine = pc::Current();
  machine.keyboard().Discard();
  machine.dos().WriteText("*Break*");
  StopAfterReport();
}

// --- the editing commands ---
void CursorLeft(LineEditor& editor) {
  if (editor.cursor_index > 0) MoveTo(editor, editor.cursor_index - 1);
}
// At the end of the line a blank is typed instead.
void CursorRight(LineEditor& editor) {
  if (editor.cursor_index < editor.length) return MoveTo(editor, editor.cursor_index + 1);
  PutBlanks(editor, 1);
}
void CursorHome(LineEditor& editor) {
  MoveTo(editor, 0);
}
void CursorEnd(LineEditor& editor) {
  MoveTo(editor, editor.length);
}
void WordLeft(LineEditor& editor) {
  MoveTo(editor, WordLeftOf(editor));
}
void WordRight(LineEditor& editor) {
  MoveTo(editor, WordRightOf(editor));
}
void DeleteToEnd(LineEditor& editor) {
  CutAt(editor, editor.cursor_index);
}
void DeleteLine(LineEditor& editor) {
  CutAt(editor, 0);
}
// At index 0 the character under the cursor goes.
void Backspace(LineEditor& editor) {
  if (editor.cursor_index > 0) {
    --editor.cursor_index;
    return EraseAt(editor, editor.cursor_index);
  }
  if (editor.length > 0) EraseAt(editor, 0);
}
void DeleteUnder(LineEditor& editor) {
  if (editor.cursor_index < editor.length) EraseAt(editor, editor.cursor_index);
}
// Blanks up to the next index that is a multiple of 8.
void Tab(LineEditor& editor) {
  PutBlanks(editor, 8 - editor.cursor_index % 8);
}
void KeyLabels(LineEditor& /*editor*/) {
  ToggleKeyLabels();
}
void Bell(LineEditor& /*editor*/) {
  RingBell();
}
void Nothing(LineEditor& /*editor*/) {}

enum class InsertEffect : std::uint8_t { Off, Kept, Toggled };

// A command: what it does (nothing for a character typed into the line)
// and what it does to insert mode.
struct Command {
  void (*perform)(LineEditor&);
  InsertEffect insert;
};

constexpr Command Typed{nullptr, InsertEffect::Kept};
constexpr Command Refused{Bell, InsertEffect::Kept};

// What each control code does; a key and its control code act alike.
constexpr Command ControlCodes[32] = {
    Refused,                           // 0
    Typed,                             // 1 Ctrl-A
    {WordLeft, InsertEffect::Off},     // 2 Ctrl-B
    {Break, InsertEffect::Off},        // 3 Ctrl-C
    Typed,                             // 4 Ctrl-D
    {DeleteToEnd, InsertEffect::Off},  // 5 Ctrl-E
    {WordRight, InsertEffect::Off},    // 6 Ctrl-F
    Refused,                           // 7 Ctrl-G
    {Backspace, InsertEffect::Kept},   // 8 Backspace, Ctrl-H
    {Tab, InsertEffect::Kept},         // 9 Tab, Ctrl-I
    {Nothing, InsertEffect::Off},      // 10 Ctrl-J
    {CursorHome, InsertEffect::Off},   // 11 Ctrl-K
    Refused,                           // 12 Ctrl-L
    {Finish, InsertEffect::Off},       // 13 Enter, Ctrl-M
    {CursorEnd, InsertEffect::Off},    // 14 Ctrl-N
    Typed,                             // 15 Ctrl-O
    Typed,                             // 16 Ctrl-P
    Typed,                             // 17 Ctrl-Q
    {Nothing, InsertEffect::Toggled},  // 18 Ins, Ctrl-R
    Typed,                             // 19 Ctrl-S
    {KeyLabels, InsertEffect::Kept},   // 20 Ctrl-T
    {DeleteLine, InsertEffect::Off},   // 21 Ctrl-U
    Typed,                             // 22 Ctrl-V
    Typed,                             // 23 Ctrl-W
    Typed,                             // 24 Ctrl-X
    Typed,                             // 25 Ctrl-Y
    Typed,                             // 26 Ctrl-Z
    {DeleteLine, InsertEffect::Off},   // 27 Esc
    {CursorRight, InsertEffect::Off},  // 28 Ctrl-backslash
    {CursorLeft, InsertEffect::Off},   // 29 Ctrl-]
    Refused,                           // 30 Ctrl-^
    Refused,                           // 31 Ctrl-_
};
constexpr std::uint8_t DeleteCode = 127;  // Del, and Ctrl-Backspace
constexpr Command DeleteCommand{DeleteUnder, InsertEffect::Kept};

// The keys without a character code that the editor knows, by scan code;
// every other one sounds the bell.
struct ExtendedKey {
  std::uint8_t first_scan, last_scan;
  Command command;
};
constexpr ExtendedKey ExtendedKeys[] = {
    {59, 68, {Nothing, InsertEffect::Kept}},    // F1-F10
    {133, 134, {Nothing, InsertEffect::Kept}},  // F11, F12
    {75, 75, ControlCodes[29]},                 // Left
    {77, 77, ControlCodes[28]},                 // Right
    {71, 71, ControlCodes[11]},                 // Home
    {79, 79, ControlCodes[14]},                 // End
    {115, 115, ControlCodes[2]},                // Ctrl-Left
    {116, 116, ControlCodes[6]},                // Ctrl-Right
    {117, 117, ControlCodes[5]},                // Ctrl-End
    {82, 82, ControlCodes[18]},                 // Ins
    {83, 83, DeleteCommand},                    // Del
    {0, 0, ControlCodes[3]},                    // Ctrl-Break
};

Command CommandOf(pc::Keystroke key) {
  const bool extended = key.character == 0 || (key.character == 0xE0 && key.scan != 0);
  if (!extended) {
    if (key.character == DeleteCode) return DeleteCommand;
    return key.character < 32 ? ControlCodes[key.character] : Typed;
  }
  for (const ExtendedKey& row : ExtendedKeys) {
    if (key.scan >= row.first_scan && key.scan <= row.last_scan) return row.command;
  }
  return Refused;
}

void ApplyInsertEffect(LineEditor& editor, InsertEffect effect) {
  if (effect == InsertEffect::Off) editor.insert_mode = false;
  if (effect == InsertEffect::Toggled) editor.insert_mode = !editor.insert_mode;
}

// The cursor shows only while the editor waits: an underline in overwrite
// mode, a half-height block in insert mode.
void ShowCursor(bool shown, bool insert_mode) {
  pc::HardwareCursor& cursor = pc::Current().display().Cursor();
  cursor.visible = shown;
  if (shown) cursor.shape = insert_mode ? pc::CursorShape::HalfBlock : pc::CursorShape::Underline;
}

// The next key; while none is pending the collected characters go into
// the line and the cursor shows.
pc::Keystroke NextKey(LineEditor& editor) {
  pc::Machine& machine = pc::Current();
  pc::Keyboard& keyboard = machine.keyboard();
  if (keyboard.Empty()) machine.Pump();
  if (keyboard.Empty()) {
    PutTypedAhead(editor);
    ShowCursor(true, editor.insert_mode);
    while (keyboard.Empty()) machine.Wait();
    ShowCursor(false, editor.insert_mode);
  }
  return *keyboard.Take();
}

}  // namespace

ScreenPlace PlaceOf(const LineEditor& editor, int index) {
  const int width = Width();
  const int offset = editor.start_column - 1 + index;
  return {editor.start_row + offset / width, offset % width + 1};
}

void StartLine(LineEditor& editor) {
  editor = LineEditor{};
  if (State().PrintColumn > State().ScreenWidth) LineEnd();
  editor.start_row = State().PrintRow;
  editor.start_column = State().PrintColumn;
}

void EditLine(LineEditor& editor) {
  while (!editor.done) {
    const pc::Keystroke key = NextKey(editor);
    const Command command = CommandOf(key);
    if (command.perform == nullptr) {
      editor.typed_ahead[editor.typed_ahead_count++] = key.character;
      if (editor.typed_ahead_count == LineEditor::MaxTypedAhead) PutTypedAhead(editor);
      continue;
    }
    PutTypedAhead(editor);
    ApplyInsertEffect(editor, command.insert);
    command.perform(editor);
  }
}

std::string LineText(const LineEditor& editor) {
  return std::string(editor.line.begin(), editor.line.begin() + editor.length);
}

}  // namespace console
