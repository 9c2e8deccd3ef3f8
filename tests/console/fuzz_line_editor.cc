// Drives the line editor with random key streams: it must never crash, the
// line never passes 255 characters, and at every key wait the screen shows
// the line from its first cell with the cursor on the cursor index.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/scripted/scripted_backend.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line editor fault: %s\n", what);
  std::abort();
}

// The keystroke that types each character, looked up once.
const std::array<pc::Keystroke, 256>& TypedKeystrokes() {
  static const std::array<pc::Keystroke, 256> keystrokes = [] {
    std::array<pc::Keystroke, 256> all{};
    for (int c = 0; c < 256; ++c) all[c] = pc::KeystrokeForCharacter(static_cast<std::uint8_t>(c));
    return all;
  }();
  return keystrokes;
}

// The keys the stream's bytes stand for: 0 takes the next byte as the scan
// code of an extended key, FFh lets time pass, anything else is typed.
void ScriptKeys(pc::ScriptedBackend& backend, const std::uint8_t* data, std::size_t size) {
  const std::array<pc::Keystroke, 256>& typed = TypedKeystrokes();
  std::int64_t time_ns = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      time_ns += pc::Ms(60);
    } else if (data[i] == 0 && i + 1 < size) {
      backend.KeyAt(time_ns, pc::Keystroke{0, data[++i]});
    } else {
      backend.KeyAt(time_ns, typed[data[i]]);
    }
  }
  backend.KeyAt(time_ns + pc::Ms(60), pc::Keystroke{13, 28});
  backend.KeyAt(time_ns + pc::Seconds(2), pc::Keystroke{' ', 57});  // for a break's key wait
}

void CheckScreen(const console::LineEditor& editor, const pc::Display& display) {
  if (editor.length > console::LineEditor::MaxLength) Fail("line past 255 characters");
  if (editor.cursor_index > editor.length) Fail("cursor past the line");
  for (int i = 0; i < editor.length; ++i) {
    const console::ScreenPlace place = console::PlaceOf(editor, i);
    if (place.row < 1 || place.row > 24) Fail("line outside the text window");
    if (display.ShownChar(place.row - 1, place.column - 1) != editor.line[i])
      Fail("cell differs from the line");
    if (display.ShownAttr(place.row - 1, place.column - 1) != 0x07) Fail("cell not in attribute 7");
  }
  // Behind the line, to the end of the window: blanks (the screen started clear).
  const console::ScreenPlace end = console::PlaceOf(editor, editor.length);
  for (int row = end.row; row <= 24; ++row) {
    for (int column = row == end.row ? end.column : 1; column <= 80; ++column) {
      if (display.ShownChar(row - 1, column - 1) != ' ') Fail("a cell behind the line not blanked");
    }
  }
  const console::ScreenPlace cursor = console::PlaceOf(editor, editor.cursor_index);
  const pc::HardwareCursor& shown = display.Cursor();
  if (!shown.visible) Fail("cursor hidden while waiting for a key");
  if (shown.row != cursor.row - 1 || shown.column != std::min(cursor.column, 80) - 1)
    Fail("cursor off its index");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One back end for every input (its private directory is the costly part),
  // started over each time; a fresh machine for each.
  static pc::ScriptedBackend backend;
  backend.Rewind();
  backend.SetTimeLimit(pc::Seconds(60));
  ScriptKeys(backend, data, size);
  pc::Machine machine(backend);
  console::LineEditor editor;
  bool editing = false;
  backend.OnWait([&](const pc::Display& display, std::int64_t) {
    // After a break the screen holds "*Break*" and the stop's lines.
    const bool broken = backend.ConsoleLog().find("*Break*") != std::string::npos;
    if (editing && !broken && editor.typed_ahead_count == 0) CheckScreen(editor, display);
  });
  machine.Run([&] {
    console::StartConsole();
    console::ClearScreen();
    console::MoveCursor(20, 1);
    console::PrintText("Prompt? ");
    console::StartLine(editor);
    editing = true;
    console::EditLine(editor);
    editing = false;
    if (console::LineText(editor).size() > 255) Fail("the line text passes 255 characters");
    console::EndProgram();
  });
  return 0;
}
