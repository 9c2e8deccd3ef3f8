// Drives the line editor with random key streams: it must never crash, the
// line never passes 255 characters, and at every key wait the screen shows
// the line from its first cell with the cursor on the cursor index.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/fuzz_default_flags.h"

namespace {

// The harness's own branches say nothing of the editor's (its loop over the
// stream only counts the input's length): they get no coverage, so that
// libFuzzer counts only the editor's.
#define HARNESS __attribute__((no_sanitize("coverage")))

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line editor fault: %s\n", what);
  std::abort();
}

// The keys the stream's bytes stand for: 0 takes the next byte as the scan
// code of an extended key, FFh lets time pass, anything else is typed.
// Keys before any time passes were typed before the program started: they
// wait in the keyboard buffer. Returns the time of the last key.
HARNESS std::int64_t ScriptKeys(pc::ScriptedBackend& backend, pc::Keyboard& keyboard,
                                const std::uint8_t* data, std::size_t size) {
  std::int64_t time_ns = 0;
  for (std::size_t i = 0; i < size; ++i) {
    pc::Keystroke key;
    if (data[i] == 0xFF) {
      time_ns += pc::Ms(60);
      continue;
    }
    if (data[i] == 0 && i + 1 < size) {
      key = pc::Keystroke{0, data[++i]};
    } else {
      key = pc::KeystrokeForCharacter(data[i]);
    }
    if (time_ns == 0) {
      keyboard.KeyDown(key);
    } else {
      backend.KeyAt(time_ns, key);
    }
  }
  backend.KeyAt(time_ns + pc::Ms(60), pc::Keystroke{13, 28});
  // For a break's key wait: after its pause of four ticks, which starts by
  // the last key at the latest, so the key is not thrown away with it.
  backend.KeyAt(time_ns + pc::Ms(300), pc::Keystroke{' ', 57});
  return time_ns + pc::Ms(300);
}

// Are the characters of the cells from offset to end (cell-aligned) all blanks?
HARNESS bool AllBlank(const pc::VideoBuffer& cells, std::size_t offset, std::size_t end) {
  for (; offset < end; offset += 2) {
    if (cells.Load(offset) != ' ') return false;
  }
  return true;
}

HARNESS void CheckScreen(const console::LineEditor& editor, const pc::Display& display) {
  if (editor.length > console::LineEditor::MaxLength) Fail("line past 255 characters");
  if (editor.cursor_index > editor.length) Fail("cursor past the line");
  const pc::VideoBuffer& cells = display.Current();
  // The line's cells follow each other row after row: the cell of index i
  // is i cells behind the first one, and the line is inside the window
  // when its first and last characters are.
  const console::ScreenPlace end = console::PlaceOf(editor, editor.length);
  if (editor.length > 0) {
    const console::ScreenPlace first = console::PlaceOf(editor, 0);
    const console::ScreenPlace last = console::PlaceOf(editor, editor.length - 1);
    if (first.row < 1 || last.row > 24) Fail("line outside the text window");
    std::size_t cell = pc::CellOffset(first.row - 1, first.column - 1);
    for (int i = 0; i < editor.length; ++i, cell += 2) {
      if (cells.Load(cell) != editor.line[i]) Fail("cell differs from the line");
      if (cells.Load(cell + 1) != 0x07) Fail("cell not in attribute 7");
    }
  }
  // Behind the line, to the end of the window: blanks (the screen started clear).
  if (end.row <= 24) {
    const std::size_t from = pc::CellOffset(end.row - 1, end.column - 1);
    if (end.row < 1 || !AllBlank(cells, from, pc::CellOffset(24, 0)))
      Fail("a cell behind the line not blanked");
  }
  const console::ScreenPlace cursor = console::PlaceOf(editor, editor.cursor_index);
  const pc::HardwareCursor& shown = display.Cursor();
  if (!shown.visible) Fail("cursor hidden while waiting for a key");
  if (shown.row != cursor.row - 1 || shown.column != std::min(cursor.column, 80) - 1)
    Fail("cursor off its index");
}

// One input's run: the editor and whether it is taking keys now.
struct Run {
  console::LineEditor editor;
  bool editing = false;
};

}  // namespace

// Unless the command line says otherwise:
// - Inputs up to 512 bytes: room to type a whole line of 255 characters and
//   as many editing keys again. Longer streams only repeat edits on a full
//   line, at a cost per key.
// - Inputs are picked for mutation without the rare-feature weighting. The
//   editor's few hundred branches are all reached within seconds, so the
//   weighting has nothing rare left to steer to; once the corpus has grown,
//   its bookkeeping took more than half of every input. Edits planted in the
//   editor were still found within seconds without it, the hardest sooner.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultFlags(argc, argv, {"-max_len=512", "-entropic=0"});
  return 0;
}

extern "C" HARNESS int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A new machine for every input.
  pc::ScriptedBackend backend;
  pc::Machine machine(backend);
  Run run;
  // Time enough after the last key, however long the stream.
  backend.SetTimeLimit(ScriptKeys(backend, machine.keyboard(), data, size) + pc::Seconds(60));
  backend.OnWait([&](const pc::Display& display, std::int64_t) HARNESS {
    // After a break the screen holds "*Break*" and the stop's lines.
    const bool broken = backend.ConsoleLog().find("*Break*") != std::string::npos;
    if (run.editing && !broken && run.editor.typed_ahead_count == 0)
      CheckScreen(run.editor, display);
  });
  const int code = machine.Run([&]() HARNESS {
    // The machine starts with every cell a blank, as a clear screen leaves it.
    console::StartConsole();
    console::MoveCursor(20, 1);
    console::PrintText("Prompt? ");
    console::StartLine(run.editor);
    run.editing = true;
    console::EditLine(run.editor);
    run.editing = false;
    if (console::LineText(run.editor).size() > 255) Fail("the line text passes 255 characters");
    // The run simply returns: ending the program is no part of the editor.
  });
  // Enter ends the line and the closing key a break's wait: every run ends.
  if (code == pc::Machine::NotEnded) Fail("the run waited past its last key");
  return 0;
}
