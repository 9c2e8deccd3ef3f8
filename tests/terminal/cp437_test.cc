#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace pc {
namespace {

TEST(Cp437, EveryCodeIsAGlyphNeverAControlCharacter) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << "code " << code;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "code " << code;
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    }
  }
}

TEST(Cp437, KnownGlyphs) {
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } rows[] = {{0x00, U' '}, {0x01, U'☺'},     {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'},
              {0x1B, U'←'}, {0x41, U'A'},     {0x7F, U'⌂'}, {0x82, U'é'}, {0x9E, U'₧'},
              {0xB0, U'░'}, {0xC9, U'╔'},     {0xDB, U'█'}, {0xE1, U'ß'}, {0xFA, U'·'},
              {0xFE, U'■'}, {0xFF, U'\u00A0'}};
  for (const auto& row : rows) {
    EXPECT_EQ(Cp437ToUnicode(row.code), row.glyph) << "code " << int{row.code};
  }
}

TEST(Cp437, TypedCharactersComeBackAsTheirCodes) {
  for (int code = 1; code < 256; ++code) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'\n').has_value());
  EXPECT_FALSE(UnicodeToCp437(0x85).has_value());
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
  for (const char32_t c : {U'a', U'é', U'☺', U'\U0001F600'}) {
    std::string bytes;
    AppendUtf8(c, bytes);
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(bytes, pos), c);
    EXPECT_EQ(pos, bytes.size());
  }
}

TEST(Utf8, MalformedBytesAreSkippedAndIncompleteOnesWait) {
  const struct {
    std::string bytes;
    std::size_t pos_after;
  } rows[] = {
      {"\xff", 1},                        // never a lead byte
      {"\x80", 1},                        // a lone continuation
      {"\xc0\xaf", 1},                    // overlong
      {"\xed\xa0\x80", 3},                // a surrogate
      {"\xc3", 0},                        // the rest is still to come
      {"\xe2\x98", 0},     {"\xc3x", 1},  // broken off
  };
  for (const auto& row : rows) {
    std::size_t pos = 0;
    EXPECT_FALSE(DecodeUtf8(row.bytes, pos).has_value()) << row.bytes;
    EXPECT_EQ(pos, row.pos_after) << row.bytes;
  }
}

}  // namespace
}  // namespace pc
