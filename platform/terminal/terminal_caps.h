// What the user's terminal can do, as far as drawing the PC screen needs it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

enum class ColourDepth : std::uint8_t { Ansi16, Palette256, TrueColour };
enum class BlinkBy : std::uint8_t { Terminal, Renderer };  // SGR 5, or we blink the cells ourselves
enum class CursorStyle : std::uint8_t { Decscusr, LinuxConsole };

struct TerminalCaps {
  ColourDepth colour = ColourDepth::Palette256;
  BlinkBy blink = BlinkBy::Terminal;
  CursorStyle cursor = CursorStyle::Decscusr;
  bool erase_keeps_colour = false;   // erase and scroll fill with the current background
  bool synchronized_update = false;  // mode 2026
  bool linux_console = false;
  bool answers_queries = true;  // safe to send mode and keyboard queries
  int columns = 80;
  int rows = 25;
};

// The environment variables that tell what terminal we are in.
struct TerminalEnvironment {
  std::string_view term;
  std::string_view colorterm;
  std::string_view term_program;
  std::string_view vte_version;
  bool in_tmux = false;
  bool in_kitty = false;
};

// The capabilities a terminal of this environment is known to have.
TerminalCaps CapsFor(const TerminalEnvironment& environment);

// The environment of this process.
TerminalEnvironment EnvironmentOfProcess();

}  // namespace pc
