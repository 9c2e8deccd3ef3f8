// The crunch encoder and its review decoder: a screen of PC characters in
// attribute 07h turned into a crunched code stream, and a stream taken apart
// and laid out again as the renderer would draw it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screens/crunch_codes.h"

namespace crunch {

constexpr int ScreenWidth = 80;
constexpr int ScreenDepth = 25;
constexpr std::uint8_t ArtForeground = 0x07;  // light grey
constexpr std::uint8_t ArtBackground = 0x10;  // on black

// The stream of a screen: the colours 07h and 10h, then every row from
// column 0 to its last non-blank character, closed by a new-row code. Three
// or more blanks become a blank run, four or more equal characters a
// character run; characters below 20h always go in a run.
std::vector<std::uint8_t> CrunchRows(const std::vector<std::string>& rows);

// One row's codes, without its new-row code.
std::vector<std::uint8_t> CrunchRow(const std::string& row);

// The record: width, depth and the stream's length as 16-bit little-endian
// numbers, then the stream.
std::vector<std::uint8_t> MakeRecord(std::uint16_t width, std::uint16_t depth,
                                     std::span<const std::uint8_t> stream);

// One code of a stream, as the renderer takes it.
struct Token {
  screens::CrunchCode code;
  std::uint8_t byte;           // the code byte itself
  int cells = 0;               // cells drawn (runs and characters)
  std::uint8_t character = 0;  // what those cells show
  std::size_t offset = 0;      // where the code starts in the stream
  bool complete = true;        // false: a run cut off by the end of the data
};

// The code that starts at offset at (inside the stream).
Token TokenAt(std::span<const std::uint8_t> stream, std::size_t at);
// The bytes a code takes: itself and its operands.
std::size_t TokenBytes(const Token& token);

// Takes a stream apart code by code.
std::vector<Token> Tokenize(std::span<const std::uint8_t> stream);

// A cell of the decoded screen.
struct DecodedCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0;
  bool drawn = false;
};
using DecodedRow = std::array<DecodedCell, ScreenWidth>;

// The stream laid out on an untouched 80x25 screen from the top-left cell,
// rows spilling into the next as the renderer lets them.
std::vector<DecodedRow> DecodeStream(std::span<const std::uint8_t> stream);

// Decoded rows as PC characters, cells not drawn as blanks, trailing blanks cut.
std::vector<std::string> ReviewRows(const std::vector<DecodedRow>& rows);

}  // namespace crunch
