#include "platform/terminal/output_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/cp437.h"

namespace pc {
namespace {

constexpr std::string_view GraphicsIn = "\x1b(0", GraphicsOut = "\x1b(B";

// The nearest ASCII shape of every code page 437 glyph, by code.
constexpr std::string_view AsciiShapes =
    " oov+++*#o#dqJJ*><|!PS_|^v><L-^v"                                    // 00-1F
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 20-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"                                    // 60-7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"                                    // 80-9F
    "aiounNao?--%%!<>.:#|+++++|++++++"                                    // A0-BF
    "++++-++++++++=+++++++++++++#_[]\""                                   // C0-DF
    "aBGnEoutOOOd8oen=+><()/~o..vn2# ";                                   // E0-FF
static_assert(AsciiShapes.size() == 256);

// The DEC special graphics set: the glyphs it draws for the characters 60h-7Eh.
struct DecGlyph {
  char32_t shown;
  char code;
};
constexpr DecGlyph DecGlyphs[] = {
    {U'◆', '`'}, {U'♦', '`'}, {U'▒', 'a'}, {U'░', 'a'}, {U'▓', 'a'}, {U'°', 'f'}, {U'±', 'g'},
    {U'┘', 'j'}, {U'╝', 'j'}, {U'╛', 'j'}, {U'╜', 'j'}, {U'┐', 'k'}, {U'╗', 'k'}, {U'╕', 'k'},
    {U'╖', 'k'}, {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'}, {U'└', 'm'}, {U'╚', 'm'},
    {U'╘', 'm'}, {U'╙', 'm'}, {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'}, {U'─', 'q'},
    {U'═', 'q'}, {U'├', 't'}, {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'}, {U'┤', 'u'}, {U'╣', 'u'},
    {U'╡', 'u'}, {U'╢', 'u'}, {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'}, {U'╨', 'v'}, {U'┬', 'w'},
    {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'}, {U'│', 'x'}, {U'║', 'x'}, {U'≤', 'y'}, {U'≥', 'z'},
    {U'π', '{'}, {U'£', '}'}, {U'·', '~'}, {U'∙', '~'},
};

// Sets whose every code point up to `last` is the byte of that value, so
// that they need no converter: ASCII, and ISO-8859-1 (the first 256 code
// points). Names as NormalizedCodeset spells them.
struct DirectSet {
  std::string_view name;
  char32_t last;
};
constexpr DirectSet DirectSets[] = {
    {"ANSIX3.41968", 0x7E}, {"ASCII", 0x7E},  {"USASCII", 0x7E},
    {"ISO88591", 0xFF},     {"LATIN1", 0xFF},
};

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

const OutputCharset& OutputCharset::For(std::string_view codeset) {
  static std::map<std::string, std::unique_ptr<OutputCharset>, std::less<>> built;
  const std::string name = NormalizedCodeset(codeset);
  auto found = built.find(name);
  if (found == built.end()) {
    found = built.emplace(name, std::unique_ptr<OutputCharset>(new OutputCharset(codeset))).first;
  }
  return *found->second;
}

OutputCharset::OutputCharset(std::string_view codeset) : codeset_(codeset) {
  const std::string name = NormalizedCodeset(codeset);
  utf8_ = name == "UTF8";
  // A terminal that speaks code page 437 takes its bytes, all but the
  // controls and 9Bh, which 8-bit terminals take as the start of a sequence.
  const bool cp437 = name == "IBM437" || name == "CP437" || name == "437";
  const auto direct = std::find_if(std::begin(DirectSets), std::end(DirectSets),
                                   [&name](const DirectSet& set) { return set.name == name; });
  const char32_t direct_last = direct != std::end(DirectSets) ? direct->last : 0;
  const iconv_t converter = utf8_ || cp437 || direct_last != 0
                                ? reinterpret_cast<iconv_t>(-1)
                                : iconv_open(std::string(codeset).c_str(), "UTF-8");
  const auto put = [this](int code, std::string_view bytes, bool graphics, bool exact = true) {
    Glyph& glyph = glyphs_[code];
    glyph.exact = exact;
    std::copy(bytes.begin(), bytes.end(), glyph.bytes);
    glyph.length = static_cast<std::uint8_t>(bytes.size());
    glyph.graphics = graphics;
  };
  for (int code = 0; code < 256; ++code) {
    const char32_t shown = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    std::string utf8;
    AppendUtf8(shown, utf8);
    if (utf8_) {
      put(code, utf8, false);
      continue;
    }
    if (cp437 && !IsControl(static_cast<unsigned char>(code)) && code != 0x9B) {
      put(code, std::string(1, static_cast<char>(code)), false);
      continue;
    }
    if (shown >= 0x20 && shown < 0x7F) {
      put(code, std::string(1, static_cast<char>(shown)), false);
      continue;
    }
    if (shown >= 0xA0 && shown <= direct_last) {
      put(code, std::string(1, static_cast<char>(shown)), false);
      continue;
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) {
      char converted[8];
      char* in = utf8.data();
      std::size_t in_left = utf8.size();
      char* out = converted;
      std::size_t out_left = sizeof converted;
      const bool whole =
          iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
          in_left == 0;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      const std::string_view bytes(converted, sizeof converted - out_left);
      if (whole && !bytes.empty() && bytes.size() <= 4 &&
          std::none_of(bytes.begin(), bytes.end(),
                       [](char byte) { return IsControl(static_cast<unsigned char>(byte)); })) {
        put(code, bytes, false);
        continue;
      }
    }
    const auto dec = std::find_if(std::begin(DecGlyphs), std::end(DecGlyphs),
                                  [shown](const DecGlyph& glyph) { return glyph.shown == shown; });
    if (dec != std::end(DecGlyphs)) {
      put(code, std::string(1, dec->code), true, false);
    } else {
      put(code, AsciiShapes.substr(static_cast<std::size_t>(code), 1), false, false);
    }
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
}

void OutputCharset::Append(std::uint8_t character, std::string& out, bool& in_graphics) const {
  const Glyph& glyph = glyphs_[character];
  const auto first = static_cast<unsigned char>(glyph.bytes[0]);
  if (glyph.graphics != in_graphics && (glyph.graphics || (first >= 0x60 && first < 0x80))) {
    // Only the characters 60h-7Eh differ between the two sets.
    out += glyph.graphics ? GraphicsIn : GraphicsOut;
    in_graphics = glyph.graphics;
  }
  out.append(glyph.bytes, glyph.length);
}

void OutputCharset::End(std::string& out, bool& in_graphics) {
  if (in_graphics) out += GraphicsOut;
  in_graphics = false;
}

std::string NormalizedCodeset(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string_view LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string_view CodesetOfName(std::string_view locale) {
  if (locale.empty() || locale == "C" || locale == "POSIX") return AsciiCodeset;
  const std::size_t dot = locale.find('.');
  if (dot != std::string_view::npos &&
      NormalizedCodeset(locale.substr(dot + 1, locale.find('@') - dot - 1)) == "UTF8") {
    return "UTF-8";
  }
  return {};
}

std::optional<std::string> LoadedCodeset(std::string_view locale) {
  const char* const before = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = before != nullptr ? before : "C";
  std::optional<std::string> codeset;
  if (std::setlocale(LC_CTYPE, std::string(locale).c_str()) != nullptr) {
    codeset = nl_langinfo(CODESET);
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return codeset;
}

}  // namespace pc
