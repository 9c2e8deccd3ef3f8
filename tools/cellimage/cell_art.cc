#include "tools/cellimage/cell_art.h"

#include <charconv>
#include <map>
#include <sstream>

#include "tools/cellimage/cp437.h"

namespace cellimage {
namespace {

constexpr int MaxRows = 25;

struct Reader {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string file_name;

  bool AtEnd() const { return next >= lines.size(); }
  std::string Where() const { return file_name + ":" + std::to_string(next) + ": "; }
};

std::vector<std::string> SplitLines(const std::string& source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ParseAttribute(const std::string& text, std::uint8_t& attribute) {
  if (text.size() != 2) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + 2, attribute, 16);
  return error == std::errc() && end == text.data() + 2;
}

// One layer's lines, each decoded into at most 80 characters.
std::string ReadLayer(Reader& reader, int rows, std::vector<std::u32string>& layer) {
  for (int row = 0; row < rows; ++row) {
    if (reader.AtEnd())
      return reader.Where() + "the layer ends after " + std::to_string(row) + " rows";
    const std::string& line = reader.lines[reader.next++];
    const auto decoded = DecodeUtf8(line);
    if (!decoded) return reader.Where() + "broken UTF-8";
    if (decoded->size() > Columns) return reader.Where() + "more than 80 cells";
    layer.push_back(*decoded);
  }
  return "";
}

}  // namespace

Parsed ParseCellArt(const std::string& source, const std::string& file_name) {
  Parsed parsed;
  CellArt& art = parsed.art;
  Reader reader{SplitLines(source), 0, file_name};
  std::uint8_t blank = 0x07;
  std::map<char32_t, std::uint8_t> keys;
  auto fail = [&](const std::string& message) {
    parsed.error = reader.Where() + message;
    return parsed;
  };

  while (true) {
    if (reader.AtEnd()) return fail("no \"chars\" layer");
    const std::string line = reader.lines[reader.next++];
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "chars") break;
    if (words[0] == "image") {
      if (words.size() != 3) return fail("\"image NAME ROWS\" expected");
      art.name = words[1];
      auto [end, error] =
          std::from_chars(words[2].data(), words[2].data() + words[2].size(), art.rows);
      if (error != std::errc() || end != words[2].data() + words[2].size() || art.rows < 1 ||
          art.rows > MaxRows) {
        return fail("the rows must be 1 to 25");
      }
    } else if (words[0] == "blank") {
      if (words.size() != 2 || !ParseAttribute(words[1], blank))
        return fail("\"blank HH\" expected");
    } else if (words[0] == "key") {
      const auto key = DecodeUtf8(words.size() >= 2 ? words[1] : "");
      std::uint8_t attribute = 0;
      if (words.size() < 3 || !key || key->size() != 1 || !ParseAttribute(words[2], attribute)) {
        return fail("\"key K HH note\" expected");
      }
      if (!keys.emplace((*key)[0], attribute).second) return fail("the key is given twice");
    } else {
      return fail("unknown line \"" + words[0] + "\"");
    }
  }
  if (art.name.empty()) return fail("no \"image\" line before the layers");

  std::vector<std::u32string> characters, colours;
  if (std::string error = ReadLayer(reader, art.rows, characters); !error.empty()) {
    parsed.error = error;
    return parsed;
  }
  if (reader.AtEnd() || Words(reader.lines[reader.next++]) != std::vector<std::string>{"colours"}) {
    return fail("\"colours\" expected after the characters");
  }
  if (std::string error = ReadLayer(reader, art.rows, colours); !error.empty()) {
    parsed.error = error;
    return parsed;
  }
  for (; !reader.AtEnd(); ++reader.next) {
    if (!Words(reader.lines[reader.next]).empty()) {
      ++reader.next;
      return fail("text after the colour layer");
    }
  }

  art.cells.reserve(static_cast<std::size_t>(art.rows) * Columns * 2);
  for (int row = 0; row < art.rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      const std::u32string& glyphs = characters[row];
      const std::u32string& keyed = colours[row];
      const char32_t glyph = column < static_cast<int>(glyphs.size()) ? glyphs[column] : U' ';
      const char32_t key = column < static_cast<int>(keyed.size()) ? keyed[column] : U' ';
      const auto character = Cp437Of(glyph);
      const std::string at = file_name + ": row " + std::to_string(row + 1) + ", column " +
                             std::to_string(column + 1) + ": ";
      if (!character) {
        parsed.error = at + "\"" + EncodeUtf8(std::u32string(1, glyph)) + "\" is not a PC glyph";
        return parsed;
      }
      std::uint8_t attribute = blank;
      if (key != U' ') {
        const auto it = keys.find(key);
        if (it == keys.end()) {
          parsed.error = at + "no colour key \"" + EncodeUtf8(std::u32string(1, key)) + "\"";
          return parsed;
        }
        attribute = it->second;
      }
      art.cells.push_back(*character);
      art.cells.push_back(attribute);
    }
  }
  return parsed;
}

}  // namespace cellimage
