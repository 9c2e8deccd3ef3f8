#include "platform/web/page_facts.h"

#include <emscripten.h>

#include <array>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/frame.h"
#include "platform/sound/square_wave.h"
#include "platform/terminal/palette.h"
#include "platform/text_screen.h"
#include "platform/web/page_canvas.h"

namespace pc {
namespace {

struct Tables {
  std::array<std::uint32_t, 16> palette;   // 0xRRGGBB
  std::array<std::uint16_t, 512> looks;    // the pen of each attribute: colour, then monochrome
  std::array<std::uint32_t, 256> unicode;  // the character each code shows
};

Tables MakeTables() {
  Tables tables{};
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb rgb = CgaColour(colour);
    tables.palette[colour] = std::uint32_t{rgb.r} << 16 | std::uint32_t{rgb.g} << 8 | rgb.b;
  }
  // The pen with its blink bit: the page blinks the characters itself.
  for (int attribute = 0; attribute < 256; ++attribute) {
    const auto code = static_cast<std::uint8_t>(attribute);
    tables.looks[attribute] = LookOf('A', code, false, false, true).pen;
    tables.looks[256 + attribute] = LookOf('A', code, true, false, true).pen;
  }
  for (int code = 0; code < 256; ++code) {
    tables.unicode[code] = Cp437ToUnicode(static_cast<std::uint8_t>(code));
  }
  return tables;
}

// The page's pcStart gets one object of named facts; the tables are copied
// out of the module's memory, and the canvas's pixels stay in it.
EM_JS(void, PageStart,
      (const std::uint8_t* canvas, const std::uint32_t* palette, const std::uint16_t* looks,
       const std::uint32_t* unicode, double blink_half_ms, int underline_first, int underline_last,
       int half_block_first, int half_block_last, double bell_hz, double bell_sound_s,
       double bell_period_s, int max_waiting_bells),
      {
        Module["pcStart"]({
          canvas : canvas,
          palette : Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + 16)),
          looks : HEAPU16.slice(looks >> 1, (looks >> 1) + 512),
          unicode : Array.from(HEAPU32.subarray(unicode >> 2, (unicode >> 2) + 256)),
          blinkHalfMs : blink_half_ms,
          cursorLines : [[underline_first, underline_last], [half_block_first, half_block_last]],
          bellHz : bell_hz,
          bellSoundS : bell_sound_s,
          bellPeriodS : bell_period_s,
          maxWaitingBells : max_waiting_bells
        });
      });

}  // namespace

void StartPage() {
  static const Tables tables = MakeTables();
  PageStart(PageCanvasPixels(), tables.palette.data(), tables.looks.data(), tables.unicode.data(),
            static_cast<double>(BlinkHalfPeriodNs) / 1e6, UnderlineCursorFirst, UnderlineCursorLast,
            HalfBlockCursorFirst, HalfBlockCursorLast,
            static_cast<double>(sound::TimerHz) / static_cast<double>(sound::BellDivisor),
            static_cast<double>(sound::BellSoundNs) / 1e9,
            static_cast<double>(sound::BellPeriodNs) / 1e9, sound::MaxWaitingBells);
}

}  // namespace pc
