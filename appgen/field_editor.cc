#include "appgen/field_editor.h"

#include <string>

namespace appgen {
namespace {
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t FirstPrintable = 32;
}  // namespace

Text EditField(std::string_view prompt, std::string_view start, std::uint8_t max_length,
               std::uint8_t column, std::uint8_t row, std::uint8_t colour, char fill) {
  Text buffer = CutTo(start, TextCapacity);
  std::uint8_t count = 0;
  SetInk(colour);
  SetPaper(0);
  GotoCell(column, row);
  ShowText(prompt);
  while (true) {
    const std::uint8_t key = ReadKeyCode();
    if (key == Enter) return buffer;
    if (key == Backspace) {
      if (count == 0) continue;
      ShowText(std::string{static_cast<char>(Backspace), fill, static_cast<char>(Backspace)});
      --count;
      // The character at the typed count goes: with an empty start, the last one.
      if (count < buffer.size()) buffer.erase(count, 1);
    } else if (key >= FirstPrintable) {
      if (count >= max_length) continue;
      ShowChar(key);
      if (buffer.size() < TextCapacity) buffer.push_back(static_cast<char>(key));
      ++count;
    }
  }
}

}  // namespace appgen
