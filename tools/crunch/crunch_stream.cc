#include "tools/crunch/crunch_stream.h"

#include <algorithm>

namespace crunch {
namespace {

using screens::CrunchCode;

constexpr int BlankRunFrom = 3;
constexpr int CharacterRunFrom = 4;

void AppendRun(std::vector<std::uint8_t>& out, std::uint8_t character, int cells) {
  const auto count = static_cast<std::uint8_t>(cells - 1);
  if (character == ' ') {
    out.insert(out.end(), {screens::BlankRunCode, count});
  } else {
    out.insert(out.end(), {screens::CharacterRunCode, count, character});
  }
}

// Cells of one character in a row: a run where the rules ask for one,
// plain characters otherwise; runs longer than a count can say are split.
void AppendRepeat(std::vector<std::uint8_t>& out, std::uint8_t character, int cells) {
  while (cells > 0) {
    const int piece = std::min(cells, screens::MaxRunCells);
    const int run_from = character == ' ' ? BlankRunFrom : CharacterRunFrom;
    if (piece >= run_from || character < screens::FirstCharacterCode) {
      AppendRun(out, character, piece);
    } else {
      out.insert(out.end(), piece, character);
    }
    cells -= piece;
  }
}

}  // namespace

std::vector<std::uint8_t> CrunchRow(const std::string& row) {
  std::vector<std::uint8_t> out;
  const std::size_t end = row.find_last_not_of(' ') + 1;  // npos + 1 is 0
  for (std::size_t at = 0; at < end;) {
    std::size_t same = at;
    while (same < end && row[same] == row[at]) ++same;
    AppendRepeat(out, static_cast<std::uint8_t>(row[at]), static_cast<int>(same - at));
    at = same;
  }
  return out;
}

std::vector<std::uint8_t> CrunchRows(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> out = {ArtForeground, ArtBackground};
  for (const std::string& row : rows) {
    const std::vector<std::uint8_t> codes = CrunchRow(row);
    out.insert(out.end(), codes.begin(), codes.end());
    out.push_back(screens::NewRowCode);
  }
  return out;
}

std::vector<std::uint8_t> MakeRecord(std::uint16_t width, std::uint16_t depth,
                                     std::span<const std::uint8_t> stream) {
  const auto length = static_cast<std::uint16_t>(stream.size());
  std::vector<std::uint8_t> record;
  for (const std::uint16_t word : {width, depth, length}) {
    record.push_back(static_cast<std::uint8_t>(word & 0xFF));
    record.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  record.insert(record.end(), stream.begin(), stream.end());
  return record;
}

Token TokenAt(std::span<const std::uint8_t> stream, std::size_t at) {
  Token token{.code = screens::CodeOf[stream[at]], .byte = stream[at], .offset = at};
  const auto operands = static_cast<std::size_t>(screens::OperandBytes(token.code));
  ++at;
  if (stream.size() - at < operands) {
    token.complete = false;
    return token;
  }
  if (token.code == CrunchCode::BlankRun) {
    token.cells = stream[at] + 1;
    token.character = ' ';
  } else if (token.code == CrunchCode::CharacterRun) {
    token.cells = stream[at] + 1;
    token.character = stream[at + 1];
  } else if (token.code == CrunchCode::Character) {
    token.cells = 1;
    token.character = token.byte;
  }
  return token;
}

std::size_t TokenBytes(const Token& token) {
  return 1 + static_cast<std::size_t>(screens::OperandBytes(token.code));
}

std::vector<Token> Tokenize(std::span<const std::uint8_t> stream) {
  std::vector<Token> tokens;
  for (std::size_t at = 0; at < stream.size(); at += TokenBytes(tokens.back())) {
    tokens.push_back(TokenAt(stream, at));
    if (!tokens.back().complete) break;
  }
  return tokens;
}

std::vector<DecodedRow> DecodeStream(std::span<const std::uint8_t> stream) {
  // Rows of untouched cells, copied from one made once.
  static const DecodedRow untouched{};
  std::vector<DecodedRow> rows(ScreenDepth, untouched);
  std::uint8_t attribute = 0;
  std::size_t row_start = 0;
  std::size_t position = 0;  // in cells from the top-left
  for (std::size_t at = 0; at < stream.size();) {
    const Token token = TokenAt(stream, at);
    if (!token.complete) break;
    at += TokenBytes(token);
    switch (token.code) {
      case CrunchCode::Foreground:
        attribute = static_cast<std::uint8_t>((attribute & 0xF0) | token.byte);
        break;
      case CrunchCode::Background:
        attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (token.byte - 0x10) << 4);
        break;
      case CrunchCode::BlinkToggle:
        attribute ^= 0x80;
        break;
      case CrunchCode::NewRow:
        row_start += ScreenWidth;
        position = row_start;
        break;
      default:
        for (int cell = 0; cell < token.cells; ++cell, ++position) {
          if (position >= static_cast<std::size_t>(ScreenWidth * ScreenDepth)) continue;
          rows[position / ScreenWidth][position % ScreenWidth] = {token.character, attribute, true};
        }
    }
  }
  return rows;
}

std::vector<std::string> ReviewRows(const std::vector<DecodedRow>& rows) {
  std::vector<std::string> text;
  for (const DecodedRow& row : rows) {
    std::string line;
    for (const DecodedCell& cell : row)
      line.push_back(cell.drawn ? static_cast<char>(cell.character) : ' ');
    line.erase(line.find_last_not_of(' ') + 1);
    text.push_back(line);
  }
  return text;
}

}  // namespace crunch
