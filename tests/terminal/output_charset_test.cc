#include "platform/terminal/output_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace pc {
namespace {

// The bytes of a run of code page 437 codes, the set switched back at the end.
std::string Bytes(std::string_view codeset, std::string_view codes) {
  const OutputCharset& charset = OutputCharset::For(codeset);
  std::string out;
  bool in_graphics = false;
  for (const char code : codes) charset.Append(static_cast<std::uint8_t>(code), out, in_graphics);
  OutputCharset::End(out, in_graphics);
  return out;
}

TEST(OutputCharset, EachGlyphGoesOutInTheLocalesCharacterSet) {
  const struct {
    const char* name;
    const char* codeset;
    std::string codes;
    std::string bytes;
  } rows[] = {
      {"UTF-8 e acute", "UTF-8", "\x82", "\xc3\xa9"},
      {"UTF-8 double line", "utf8", "\xcd", "\xe2\x95\x90"},
      {"UTF-8 smiley", "UTF-8", "\x01", "\xe2\x98\xba"},
      {"ISO-8859-1 e acute", "ISO-8859-1", "\x82", "\xe9"},
      {"ISO-8859-1 pound, degree, one half", "ISO-8859-1", "\x9c\xf8\xab", "\xa3\xb0\xbd"},
      {"ISO-8859-1 double line in DEC graphics", "ISO-8859-1", "\xcd\xba", "\x1b(0qx\x1b(B"},
      {"ISO-8859-15 euro-less set: e acute", "ISO-8859-15", "\x82", "\xe9"},
      {"ASCII e acute: nearest shape", "ANSI_X3.4-1968", "\x82", "e"},
      {"ASCII corners and shades", "ANSI_X3.4-1968", "\xc9\xbb\xb0\xb2", "\x1b(0lkaa\x1b(B"},
      {"ASCII degree, less-equal, pi in DEC graphics", "ANSI_X3.4-1968", "\xf8\xf3\xe3",
       "\x1b(0fy{\x1b(B"},
      {"ASCII full block and half blocks: ASCII shapes", "ANSI_X3.4-1968", "\xdb\xdc\xdd\xde",
       "#_[]"},
      {"ASCII smiley, no control", "ANSI_X3.4-1968", "\x01\x07\x1b", "o*<"},
      {"DEC graphics stay on over a blank and digits", "ANSI_X3.4-1968", "\xc4 1\xc4",
       "\x1b(0q 1q\x1b(B"},
      {"DEC graphics off before a letter", "ANSI_X3.4-1968", "\xc4z\xc4",
       "\x1b(0q\x1b(Bz\x1b(0q\x1b(B"},
      {"KOI8-R has the line itself", "KOI8-R", "\xc4\xb3", "\x80\x81"},
      {"code page 437 terminal: bytes as they are", "IBM437", "\x82\xc9\xdb", "\x82\xc9\xdb"},
      {"code page 437 terminal: no controls, no 9Bh", "CP437", "\x07\x1b\x9b", "*<c"},
      {"unknown set: ASCII and DEC graphics", "NO-SUCH-SET", "\x82\xc4", "e\x1b(0q\x1b(B"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Bytes(row.codeset, row.codes), row.bytes) << row.name;
  }
}

// Never a control byte, and never a byte a UTF-8 terminal would take as a
// broken character, from a set that is not UTF-8.
TEST(OutputCharset, NoGlyphIsAControlOrAStrayByteInAnyLocale) {
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "IBM437"}) {
    const OutputCharset& charset = OutputCharset::For(codeset);
    for (int code = 0; code < 256; ++code) {
      std::string out;
      bool in_graphics = false;
      charset.Append(static_cast<std::uint8_t>(code), out, in_graphics);
      const std::string glyph = in_graphics ? out.substr(3) : out;
      ASSERT_EQ(glyph.size(), 1u) << codeset << " code " << code;
      const auto byte = static_cast<unsigned char>(glyph[0]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F &&
                  (byte < 0x80 || byte >= 0xA0 || std::string_view(codeset) == "IBM437"))
          << codeset << " code " << code << " byte " << static_cast<int>(byte);
      EXPECT_EQ(charset.Bytes(static_cast<std::uint8_t>(code)), 1u);
    }
  }
}

// ASCII and ISO-8859-1 are built without a converter: each glyph exactly
// as the converter gives it under another of the set's names.
TEST(OutputCharset, SetsBuiltWithoutAConverterAreTheConvertersOwn) {
  const struct {
    const char* direct;
    const char* converted;
  } rows[] = {{"ANSI_X3.4-1968", "ISO646-US"},
              {"US-ASCII", "ISO646-US"},
              {"ISO-8859-1", "IBM819"},
              {"latin1", "IBM819"}};
  for (const auto& row : rows) {
    for (int code = 0; code < 256; ++code) {
      const std::string glyph(1, static_cast<char>(code));
      EXPECT_EQ(Bytes(row.direct, glyph), Bytes(row.converted, glyph))
          << row.direct << " code " << code;
    }
  }
}

TEST(OutputCharset, TheLocalesNameTellsItsCodesetAndLoadingConfirmsIt) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    const char* name;
  } names[] = {{"C.UTF-8", "C", "C", "C.UTF-8"},
               {"", "xx_YY.utf8@frob", "C", "xx_YY.utf8@frob"},
               {nullptr, "", "en_US.ISO-8859-1", "en_US.ISO-8859-1"},
               {nullptr, nullptr, nullptr, ""}};
  const auto put = [](const char* variable, const char* value) {
    if (value != nullptr) {
      setenv(variable, value, 1);
    } else {
      unsetenv(variable);
    }
  };
  for (const auto& row : names) {
    put("LC_ALL", row.lc_all);
    put("LC_CTYPE", row.lc_ctype);
    put("LANG", row.lang);
    EXPECT_EQ(LocaleName(), row.name);
  }
  EXPECT_EQ(CodesetOfName("C.UTF-8"), "UTF-8");
  EXPECT_EQ(CodesetOfName("xx_YY.utf8@frob"), "UTF-8");
  EXPECT_EQ(CodesetOfName("C"), AsciiCodeset);
  EXPECT_EQ(CodesetOfName("POSIX"), AsciiCodeset);
  EXPECT_EQ(CodesetOfName(""), AsciiCodeset);
  EXPECT_EQ(CodesetOfName("en_US.ISO-8859-1"), "") << "only loading tells";
  EXPECT_EQ(CodesetOfName("en_US"), "");

  EXPECT_EQ(LoadedCodeset("C.UTF-8"), "UTF-8");
  EXPECT_EQ(LoadedCodeset("C"), AsciiCodeset);
  // Named for UTF-8 but not installed: no codeset, the C locale's characters.
  EXPECT_EQ(LoadedCodeset("xx_YY.UTF-8"), std::nullopt);
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the process stays in C";
}

}  // namespace
}  // namespace pc
