#include "tests/screens/render_fixture.h"

#include <cstdio>

namespace screens {

std::string Differences(const pc::VideoBuffer& buffer, const std::vector<Cells>& expected,
                        bool attributes_kept) {
  std::vector<std::uint8_t> want(buffer.Size());
  for (std::size_t at = 0; at < want.size(); at += 2) {
    want[at] = MarkChar;
    want[at + 1] = MarkAttr;
  }
  for (const Cells& cells : expected) {
    for (std::size_t i = 0; i < cells.text.size(); ++i) {
      const std::size_t at = cells.offset + 2 * i;
      if (at + 1 >= want.size()) break;
      want[at] = static_cast<std::uint8_t>(cells.text[i]);
      if (!attributes_kept) want[at + 1] = cells.attribute;
    }
  }
  std::string report;
  int shown = 0;
  for (std::size_t at = 0; at < want.size(); at += 2) {
    if (buffer.Load(at) == want[at] && buffer.Load(at + 1) == want[at + 1]) continue;
    if (++shown > 8) return report + "...\n";
    char line[80];
    std::snprintf(line, sizeof line, "row %zu col %zu: got %02X/%02X, want %02X/%02X\n", at / 160,
                  at % 160 / 2, buffer.Load(at), buffer.Load(at + 1), want[at], want[at + 1]);
    report += line;
  }
  return report;
}

}  // namespace screens
