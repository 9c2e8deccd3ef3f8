#include "tools/cellimage/cell_art.h"

#include <charconv>
#include <map>
#include <sstream>

#include "platform/cp437.h"

namespace cellimage {
namespace {

struct Reader {
  const std::vector<art::SourceLine>& lines;
  std::string file_name;
  std::size_t next = 0;

  bool AtEnd() const { return next >= lines.size(); }
  const art::SourceLine& Take() { return lines[next++]; }
  // Where the line read last stands, for a message about it.
  std::string Where() const {
    return (next == 0 ? file_name + ":0" : lines[next - 1].where) + ": ";
  }
};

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

// A layer's lines; the characters layer must hold PC characters only.
struct Layer {
  std::vector<const art::SourceLine*> lines;
  std::vector<std::u32string> rows;
};
std::string ReadLayer(Reader& reader, int rows, bool pc_characters, Layer& layer) {
  for (int row = 0; row < rows; ++row) {
    if (reader.AtEnd())
      return reader.Where() + "the layer ends after " + std::to_string(row) + " rows";
    const art::SourceLine& line = reader.Take();
    art::Row read = art::ReadRow(line);
    if (read.error.empty() && pc_characters) read.error = art::ReadPcRow(line).error;
    if (!read.error.empty()) return read.error;
    layer.lines.push_back(&line);
    layer.rows.push_back(std::move(read.characters));
  }
  return "";
}

}  // namespace

Parsed ParseCellArt(const std::vector<art::SourceLine>& lines, const std::string& file_name) {
  Parsed parsed;
  CellArt& art = parsed.art;
  Reader reader{lines, file_name};
  std::uint8_t blank = 0x07;
  std::map<char32_t, std::uint8_t> keys;
  auto fail = [&](const std::string& message) {
    parsed.error = reader.Where() + message;
    return parsed;
  };

  while (true) {
    if (reader.AtEnd()) return fail("no \"chars\" layer");
    const std::vector<std::string> words = Words(reader.Take().text);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "chars") break;
    if (words[0] == "image") {
      if (words.size() != 3) return fail("\"image NAME ROWS\" expected");
      art.name = words[1];
      auto [end, error] =
          std::from_chars(words[2].data(), words[2].data() + words[2].size(), art.rows);
      if (error != std::errc() || end != words[2].data() + words[2].size() || art.rows < 1 ||
          art.rows > art::Rows) {
        return fail("the rows must be 1 to 25");
      }
    } else if (words[0] == "blank") {
      if (words.size() != 2 || !ParseAttribute(words[1], blank))
        return fail("\"blank HH\" expected");
    } else if (words[0] == "key") {
      const art::Row key = art::ReadRow({"", words.size() >= 2 ? words[1] : ""});
      std::uint8_t attribute = 0;
      if (words.size() < 3 || !key.error.empty() || key.characters.size() != 1 ||
          !ParseAttribute(words[2], attribute)) {
        return fail("\"key K HH note\" expected");
      }
      if (!keys.emplace(key.characters[0], attribute).second) return fail("the key is given twice");
    } else {
      return fail("unknown line \"" + words[0] + "\"");
    }
  }
  if (art.name.empty()) return fail("no \"image\" line before the layers");

  Layer characters, colours;
  if (std::string error = ReadLayer(reader, art.rows, true, characters); !error.empty()) {
    parsed.error = error;
    return parsed;
  }
  if (reader.AtEnd() || Words(reader.Take().text) != std::vector<std::string>{"colours"}) {
    return fail("\"colours\" expected after the characters");
  }
  if (std::string error = ReadLayer(reader, art.rows, false, colours); !error.empty()) {
    parsed.error = error;
    return parsed;
  }
  while (!reader.AtEnd()) {
    if (!Words(reader.Take().text).empty()) return fail("text after the colour layer");
  }

  art.cells.reserve(static_cast<std::size_t>(art.rows) * art::Columns * 2);
  for (int row = 0; row < art.rows; ++row) {
    const std::u32string& glyphs = characters.rows[row];
    const std::u32string& keyed = colours.rows[row];
    for (int column = 0; column < art::Columns; ++column) {
      const char32_t glyph = column < static_cast<int>(glyphs.size()) ? glyphs[column] : U' ';
      const char32_t key = column < static_cast<int>(keyed.size()) ? keyed[column] : U' ';
      std::uint8_t attribute = blank;
      if (key != U' ') {
        const auto it = keys.find(key);
        if (it == keys.end()) {
          parsed.error = colours.lines[row]->where + ":" + std::to_string(column + 1) +
                         ": no colour key " + art::Shown(key);
          return parsed;
        }
        attribute = it->second;
      }
      art.cells.push_back(*pc::UnicodeToCp437(glyph));
      art.cells.push_back(attribute);
    }
  }
  return parsed;
}

}  // namespace cellimage
