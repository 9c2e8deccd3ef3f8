// Bytes typed at a terminal, in the locale's character set, turned into the
// UTF-8 that the key decoder reads. A byte the set has
// becomes its character; 80h-9Fh, which a meta key makes of a control,
// becomes the character U+0080-U+009F (the decoder's Alt with the control
// 80h below); any other byte becomes MetaBase plus its low seven bits (Alt
// with that ASCII character).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pc {

// Where the private characters that stand for Alt with an ASCII character start.
constexpr char32_t MetaBase = 0xE000;

class InputCharset {
 public:
  // For a locale's codeset name, as nl_langinfo(CODESET) gives it.
  explicit InputCharset(std::string_view codeset);

  // The UTF-8 form of the bytes. In a UTF-8 locale they stay as they are,
  // but for a byte 80h-9Fh that continues no character: the Linux console's
  // meta key sets the eighth bit of the key's byte whatever the locale, and
  // that byte is U+0080-U+009F, Alt with the control.
  std::string Converted(std::string_view bytes);

 private:
  bool utf8_ = true;
  int continuation_bytes_ = 0;         // of the UTF-8 character under way
  std::array<std::string, 128> high_;  // bytes 80h-FFh
};

}  // namespace pc
