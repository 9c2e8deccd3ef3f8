/*
 * Holds the one console state and turns characters into cell stores at the print position. That
 * position counts from 1 and the display from 0, hence the subtractions. Filling column 80 leaves
 * the column at 81, and the wrap happens only when another character comes, so a full bottom row
 * does not scroll by itself.
 */
#include "console/console_state.h"

#include <algorithm>

#include "platform/host.h"

namespace console {
namespace {

ConsoleState state;

pc::Machine& Pc() {
  return pc::Current();
}

// Waits, on a CGA, for the start of a horizontal retrace; once a vertical
// retrace was seen the rest of the text goes without waiting.
void WaitForRetrace() {
  if (!state.cga_snow || state.vertical_retrace_seen) return;
  const std::uint8_t status = Pc().display().WaitForRetraceStart();
  state.vertical_retrace_seen = (status & pc::StatusVerticalRetrace) != 0;
}

}  // namespace

ConsoleState& State() {
  return state;
}

void NoteStatement() {
  state.empty_polls = 0;
}

void StartScreenText() {
  state.vertical_retrace_seen = false;
}

void PlaceHardwareCursor() {
  pc::HardwareCursor& cursor = Pc().display().Cursor();
  cursor.row = state.PrintRow - 1;
  // While a wrap is pending PrintColumn is 81; the minimum keeps the cursor on the row's last
  // cell, 79 counted from 0.
  cursor.column = std::min(state.PrintColumn, state.ScreenWidth) - 1;
}

void ScrollWindow() {
  Pc().display().Current().ScrollUp(state.WindowTop - 1, state.WindowBottom - 1, state.BlankAttr);
}

void WriteScreenChar(std::uint8_t character) {
  if (state.PrintColumn > state.ScreenWidth) LineEnd();
  WaitForRetrace();
  Pc().display().Current().StoreCell(pc::CellOffset(state.PrintRow - 1, state.PrintColumn - 1),
                                     character, state.TextAttr);
  ++state.PrintColumn;
  PlaceHardwareCursor();
}

void WriteScreenChars(const std::uint8_t* characters, int count) {
  if (count <= 0) return;
  // On a CGA each store may wait for a retrace of its own.
  if (state.cga_snow) {
    for (int i = 0; i < count; ++i) WriteScreenChar(characters[i]);
    return;
  }
  while (count > 0) {
    if (state.PrintColumn > state.ScreenWidth) LineEnd();
    // Ten characters from column 75 have room for 6: these are stored, the column becomes 81, and
    // the next pass ends the line and stores the other 4.
    const int room = state.ScreenWidth - state.PrintColumn + 1;
    const int row_count = std::min(count, room);
    Pc().display().Current().StoreCells(pc::CellOffset(state.PrintRow - 1, state.PrintColumn - 1),
                                        characters, static_cast<std::size_t>(row_count),
                                        state.TextAttr);
    state.PrintColumn = static_cast<std::uint8_t>(state.PrintColumn + row_count);
    characters += row_count;
    count -= row_count;
  }
  PlaceHardwareCursor();
}

void LineEnd() {
  state.PrintColumn = 1;
  // MoveCursor can put the position on row 25, below the window; a line end there also scrolls and
  // goes on in row 24.
  if (state.PrintRow >= state.WindowBottom) {
    ScrollWindow();
    state.PrintRow = state.WindowBottom;
  } else {
    ++state.PrintRow;
  }
  PlaceHardwareCursor();
}

}  // namespace console
