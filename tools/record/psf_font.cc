#include "tools/record/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "tools/files/input_file.h"

namespace record {
namespace {

constexpr std::uint8_t Psf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t Psf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t Psf1Has512 = 0x01;
constexpr std::uint8_t Psf1HasTable = 0x02;
constexpr std::uint32_t Psf2HasTable = 0x01;

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::uint16_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

bool StartsWith(std::string_view bytes, const std::uint8_t* magic, std::size_t size) {
  return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

// A font file is small: a PSF of 512 glyphs with a Unicode table takes
// under 64 KiB, so these bounds refuse only what is no font.
constexpr std::uint64_t MaxFontFileBytes = 1 << 20;
constexpr std::size_t MaxFontBytes = 4 << 20;

// The whole file, decompressed if it is gzip.
std::string ReadFile(const std::string& path) {
  const tools::Input input = tools::ReadInputFile(path, MaxFontFileBytes);
  if (!input.error.empty()) throw std::runtime_error(input.error);
  std::string_view file(reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size());
  constexpr std::string_view GzipMagic = "\x1f\x8b";
  if (!file.starts_with(GzipMagic)) return std::string(file);
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("cannot inflate");
  stream.next_in = const_cast<Bytef*>(input.bytes.data());
  stream.avail_in = static_cast<uInt>(input.bytes.size());
  std::string bytes;
  int result = Z_OK;
  while (result == Z_OK && bytes.size() < MaxFontBytes) {
    char buffer[16384];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    bytes.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("not a whole gzip file of a font");
  return bytes;
}

struct Layout {
  std::size_t glyph_count = 0;
  std::size_t glyph_bytes = 0;
  std::size_t glyphs_at = 0;
  int height = 0;
  int width = 0;
  bool has_table = false;
  bool utf8_table = false;
};

Layout LayoutOf(std::string_view bytes) {
  Layout layout;
  if (StartsWith(bytes, Psf1Magic, sizeof Psf1Magic) && bytes.size() >= 4) {
    const auto mode = static_cast<std::uint8_t>(bytes[2]);
    layout.glyph_count = (mode & Psf1Has512) != 0 ? 512 : 256;
    layout.height = static_cast<std::uint8_t>(bytes[3]);
    layout.width = 8;
    layout.glyph_bytes = static_cast<std::size_t>(layout.height);
    layout.glyphs_at = 4;
    layout.has_table = (mode & Psf1HasTable) != 0;
  } else if (StartsWith(bytes, Psf2Magic, sizeof Psf2Magic) && bytes.size() >= 32) {
    layout.glyphs_at = Le32(bytes, 8);
    layout.has_table = (Le32(bytes, 12) & Psf2HasTable) != 0;
    layout.glyph_count = Le32(bytes, 16);
    layout.glyph_bytes = Le32(bytes, 20);
    layout.height = static_cast<int>(Le32(bytes, 24));
    layout.width = static_cast<int>(Le32(bytes, 28));
    layout.utf8_table = true;
  } else {
    throw std::runtime_error("not a console font (PSF version 1 or 2)");
  }
  if (layout.width != 8 || layout.height != GlyphRows ||
      layout.glyph_bytes != static_cast<std::size_t>(GlyphRows)) {
    throw std::runtime_error("the font's glyphs are " + std::to_string(layout.width) + "x" +
                             std::to_string(layout.height) + ", not 8x16");
  }
  if (layout.glyph_count < 256 || layout.glyph_count > 65536 || layout.glyphs_at > bytes.size() ||
      (bytes.size() - layout.glyphs_at) / layout.glyph_bytes < layout.glyph_count) {
    throw std::runtime_error("the font has fewer than 256 glyphs or is cut short");
  }
  return layout;
}

}  // namespace

PsfFont PsfFont::Load(const std::string& path) {
  try {
    return FromBytes(ReadFile(path));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

PsfFont PsfFont::FromBytes(std::string_view bytes) {
  const Layout layout = LayoutOf(bytes);
  PsfFont font;
  font.glyphs_.resize(layout.glyph_count);
  for (std::size_t i = 0; i < layout.glyph_count; ++i) {
    std::memcpy(font.glyphs_[i].data(), bytes.data() + layout.glyphs_at + i * layout.glyph_bytes,
                GlyphRows);
  }
  // The table names, glyph by glyph, the Unicode characters it shows: a list
  // ended by FFFFh (PSF 1, 16-bit) or FFh (PSF 2, UTF-8); sequences of
  // combining characters after FFFEh or FEh are left out.
  if (layout.has_table) {
    std::size_t pos = layout.glyphs_at + layout.glyph_count * layout.glyph_bytes;
    std::size_t glyph = 0;
    bool in_sequence = false;
    while (glyph < layout.glyph_count && pos < bytes.size()) {
      char32_t character = 0;
      if (layout.utf8_table) {
        const auto byte = static_cast<std::uint8_t>(bytes[pos]);
        if (byte == 0xFF || byte == 0xFE) {
          ++pos;
          in_sequence = byte == 0xFE;
          if (byte == 0xFF) ++glyph;
          continue;
        }
        const std::size_t before = pos;
        const std::optional<char32_t> decoded = pc::DecodeUtf8(bytes, pos);
        if (!decoded) {
          if (pos == before) ++pos;  // cut short at the end of the file
          continue;
        }
        character = *decoded;
      } else {
        if (pos + 2 > bytes.size()) break;
        const std::uint16_t unit = Le16(bytes, pos);
        pos += 2;
        if (unit == 0xFFFF || unit == 0xFFFE) {
          in_sequence = unit == 0xFFFE;
          if (unit == 0xFFFF) ++glyph;
          continue;
        }
        character = unit;
      }
      if (!in_sequence) font.unicode_.try_emplace(character, glyph);
    }
  }
  for (int code = 0; code < 256; ++code) {
    const auto found = font.unicode_.find(pc::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    font.by_code_[code] =
        font.glyphs_[found != font.unicode_.end() ? found->second : static_cast<std::size_t>(code)];
  }
  return font;
}

}  // namespace record
