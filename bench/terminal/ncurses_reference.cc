// The reference for the terminal benchmarks: a bare ncurses program doing
// the same updates as the back end.
//   ncurses_reference start   : initscr and endwin
//   ncurses_reference echo    : one key puts a character at the cursor; q ends
//   ncurses_reference cell    : one key changes one cell away from the cursor; q ends
//   ncurses_reference scroll  : a full screen of text; a key scrolls rows 1-24; q ends
//   ncurses_reference screen <file> : draws 4000 bytes of video memory; q ends
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/palette.h"

namespace {

std::string rows[25];

void DrawRows(int from) {
  for (int row = 0; row < 24; ++row) {
    mvaddstr(row, 0, (row + from < 25 ? rows[row + from] : std::string()).c_str());
    clrtoeol();
  }
  mvaddstr(24, 0, rows[24].c_str());
}

// The colour pair of a PC attribute, made on first use.
int PairOf(std::uint8_t attribute) {
  const int pair = 1 + (attribute & 0x7F);
  init_pair(static_cast<short>(pair), static_cast<short>(pc::NearestPaletteIndex(attribute & 0x0F)),
            static_cast<short>(pc::NearestPaletteIndex((attribute >> 4) & 0x07)));
  return pair;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::string mode = argc > 1 ? argv[1] : "start";
  initscr();
  if (mode == "start") {
    endwin();
    return 0;
  }
  raw();
  noecho();
  start_color();
  idlok(stdscr, TRUE);
  for (int row = 0; row < 25; ++row) {
    rows[row] = "Line " + std::to_string(row + 1) + " of the request, some words on it";
  }
  if (mode == "scroll") DrawRows(0);
  if (mode == "screen" && argc > 2) {
    std::FILE* file = std::fopen(argv[2], "rb");
    for (int cell = 0; file != nullptr && cell < 2000; ++cell) {
      const int character = std::fgetc(file), attribute = std::fgetc(file);
      if (attribute < 0) break;
      wchar_t glyph[2] = {
          static_cast<wchar_t>(pc::Cp437ToUnicode(static_cast<std::uint8_t>(character))), 0};
      cchar_t cchar;
      setcchar(&cchar, glyph, attribute & 0x80 ? A_BLINK : A_NORMAL,
               static_cast<short>(PairOf(static_cast<std::uint8_t>(attribute))), nullptr);
      mvadd_wch(cell / 80, cell % 80, &cchar);
    }
    if (file != nullptr) std::fclose(file);
  }
  move(10, 6);
  refresh();
  int scrolled = 0;
  for (int key = getch(); key != 'q' && key != ERR; key = getch()) {
    if (mode == "cell") {
      mvaddch(5, 40, static_cast<chtype>(key));
      move(10, 6);
    } else if (mode == "echo") {
      mvaddch(10, 6 + scrolled, 'x');
      ++scrolled;
    } else if (mode == "scroll") {
      DrawRows(++scrolled);
    }
    refresh();
  }
  endwin();
  return 0;
}
