// The bytes that show the PC's code page 437 glyphs on a terminal that
// speaks the character set of the user's locale: UTF-8; code page 437
// itself; or any other set, where each glyph the set has goes out in it
// and line, block and other drawing characters in the DEC special graphics
// set or as the nearest ASCII shape. Never a byte sequence the set lacks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class OutputCharset {
 public:
  // The set of a locale's codeset name, as nl_langinfo(CODESET) gives it
  // ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "IBM437"); built once a name.
  static const OutputCharset& For(std::string_view codeset);
  static const OutputCharset& Utf8() { return For("UTF-8"); }

  bool IsUtf8() const { return utf8_; }
  // The codeset's name as it was asked for.
  const std::string& Codeset() const { return codeset_; }

  // Appends the bytes of one glyph. in_graphics follows whether the DEC
  // special graphics set is switched in; End switches it out again.
  void Append(std::uint8_t character, std::string& out, bool& in_graphics) const;
  static void End(std::string& out, bool& in_graphics);

  // How many bytes the glyph takes, leaving aside any switch of set.
  std::size_t Bytes(std::uint8_t character) const { return glyphs_[character].length; }
  // Is the glyph itself in the set (not a stand-in of another shape)?
  bool Exact(std::uint8_t character) const { return glyphs_[character].exact; }

 private:
  struct Glyph {
    char bytes[4] = {};
    std::uint8_t length = 0;
    bool graphics = false;  // a character of the DEC special graphics set
    bool exact = false;     // the glyph itself
  };

  explicit OutputCharset(std::string_view codeset);

  std::array<Glyph, 256> glyphs_{};
  std::string codeset_;
  bool utf8_ = false;
};

// A codeset name in one spelling: upper case, without dashes and
// underscores ("utf-8" and "UTF8" are "UTF8").
std::string NormalizedCodeset(std::string_view codeset);

// The C locale's codeset, as nl_langinfo(CODESET) names it.
constexpr std::string_view AsciiCodeset = "ANSI_X3.4-1968";

// The user's locale for characters: LC_ALL, LC_CTYPE or LANG, the first
// that is set and not empty; empty when none is.
std::string_view LocaleName();

// The codeset that a locale's name tells without loading it: "UTF-8" for a
// name that says UTF-8 (whether it is installed only loading tells), the C
// locale's for C, POSIX or none; empty when only loading tells.
std::string_view CodesetOfName(std::string_view locale);

// The locale's codeset as nl_langinfo(CODESET) names it once it is loaded
// (the process's own locale stays C); nothing when it is not installed.
std::optional<std::string> LoadedCodeset(std::string_view locale);

}  // namespace pc
