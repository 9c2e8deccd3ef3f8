#include "platform/terminal/input_charset.h"

#include <iconv.h>

#include "platform/cp437.h"
#include "platform/terminal/output_charset.h"

namespace pc {
namespace {

// The bytes that follow a UTF-8 character's first byte.
int ContinuationBytes(unsigned char first) {
  return first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
}

}  // namespace

InputCharset::InputCharset(std::string_view codeset) {
  for (int byte = 0x80; byte < 0xA0; ++byte)
    AppendUtf8(static_cast<char32_t>(byte), high_[byte - 0x80]);
  utf8_ = NormalizedCodeset(codeset) == "UTF8";
  if (utf8_) return;
  const iconv_t converter = iconv_open("UTF-8", std::string(codeset).c_str());
  const bool converts = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 0xA0; byte < 0x100; ++byte) {
    std::string& utf8 = high_[byte - 0x80];
    if (converts) {
      char in_byte = static_cast<char>(byte);
      char* in = &in_byte;
      std::size_t in_left = 1;
      char converted[8];
      char* out = converted;
      std::size_t out_left = sizeof converted;
      if (iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
          out != converted) {
        utf8.assign(converted, out);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    AppendUtf8(MetaBase + static_cast<char32_t>(byte - 0x80), utf8);
  }
  if (converts) iconv_close(converter);
}

std::string InputCharset::Converted(std::string_view bytes) {
  std::string utf8;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    bool changes = false;
    if (!utf8_) {
      changes = byte >= 0x80;
    } else if (continuation_bytes_ > 0 && byte >= 0x80 && byte < 0xC0) {
      --continuation_bytes_;
    } else {
      continuation_bytes_ = ContinuationBytes(byte);
      changes = byte >= 0x80 && byte < 0xA0;  // a meta key's control
    }
    if (changes) {
      utf8 += high_[byte - 0x80];
    } else {
      utf8 += c;
    }
  }
  return utf8;
}

}  // namespace pc
