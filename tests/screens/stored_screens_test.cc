#include "screens/stored_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/screens/render_fixture.h"
#include "tools/crunch/crunch_stream.h"

namespace screens {
namespace {

using crunch::DecodedRow;
using crunch::Token;

// A letter's columns, first and last.
struct Columns {
  int first;
  int last;
};

struct StoredScreen {
  const char* name;
  const CrunchedImage& (*art)();
  int logo_last_column;  // rows 0-9
  std::vector<Columns> letters;
};

const StoredScreen Screens[] = {
    {"MenuArt", MenuArt, 78, {{0, 14}, {16, 30}, {32, 46}, {48, 62}, {64, 78}}},
    {"RequestArt", RequestArt, 78, {{0, 14}, {16, 30}, {32, 46}, {48, 62}, {64, 78}}},
    {"TriviaArt", TriviaArt, 77, {{1, 13}, {15, 28}, {29, 38}, {40, 52}, {54, 63}, {65, 77}}},
};

constexpr char CreditText[] = "the totally cheezey piece of shit requester made by zolty";
const std::string AllowedCharacters = " $;:.'\"%^`QS\xF6\xFD";
const std::string DripCharacters = " .';`\xF6\xFD";

std::span<const std::uint8_t> StreamOf(const CrunchedImage& image) {
  return ImageData(image).first(ImageLength(image));
}

// The last drawn column of each row, -1 for a row with nothing drawn, after
// checking that every row is drawn from column 0 without a gap.
std::vector<int> DrawnColumns(const std::vector<DecodedRow>& rows, const char* name) {
  std::vector<int> last;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    int end = 0;
    while (end < crunch::ScreenWidth && rows[row][end].drawn) ++end;
    for (int column = end; column < crunch::ScreenWidth; ++column) {
      EXPECT_FALSE(rows[row][column].drawn)
          << name << " row " << row << " has a gap before column " << column;
    }
    last.push_back(end - 1);
  }
  return last;
}

std::string RowText(const DecodedRow& row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text.push_back(static_cast<char>(row[column].character));
  return text;
}

TEST(StoredScreens, HeadersAreThoseOfAFullScreenAndTheLengthIsTheStreams) {
  for (const StoredScreen& screen : Screens) {
    const CrunchedImage& image = screen.art();
    EXPECT_EQ(ImageWidth(image), 80) << screen.name;
    EXPECT_EQ(ImageDepth(image), 25) << screen.name;
    EXPECT_EQ(ImageLength(image), image.record.size() - HeaderBytes) << screen.name;
    EXPECT_EQ(ImageData(image).data(), image.record.data() + HeaderBytes) << screen.name;
  }
}

TEST(StoredScreens, StreamsAreLightGreyOnBlackWithOneNewRowCodePerRow) {
  for (const StoredScreen& screen : Screens) {
    const auto stream = StreamOf(screen.art());
    const std::vector<Token> tokens = crunch::Tokenize(stream);
    ASSERT_GE(tokens.size(), 2u) << screen.name;
    EXPECT_EQ(tokens[0].byte, 0x07) << screen.name;
    EXPECT_EQ(tokens[1].byte, 0x10) << screen.name;
    int new_rows = 0;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      const CrunchCode code = tokens[i].code;
      EXPECT_TRUE(tokens[i].complete) << screen.name;
      EXPECT_TRUE(code == CrunchCode::NewRow || code == CrunchCode::BlankRun ||
                  code == CrunchCode::CharacterRun || code == CrunchCode::Character)
          << screen.name << " has code " << int{tokens[i].byte} << " at " << tokens[i].offset;
      new_rows += code == CrunchCode::NewRow;
    }
    EXPECT_EQ(new_rows, 25) << screen.name;
    EXPECT_EQ(stream.back(), NewRowCode) << screen.name;
  }
}

TEST(StoredScreens, StreamsFollowTheRunRules) {
  for (const StoredScreen& screen : Screens) {
    const auto stream = StreamOf(screen.art());
    const std::vector<Token> tokens = crunch::Tokenize(stream);
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      if (token.code == CrunchCode::BlankRun) {
        EXPECT_GE(token.cells, 3) << screen.name << " at " << token.offset;
      }
      if (token.code == CrunchCode::CharacterRun) {
        EXPECT_GE(token.cells, 4) << screen.name << " at " << token.offset;
        EXPECT_NE(token.character, ' ') << screen.name << " at " << token.offset;
      }
      // Neighbouring cells of one character belong in one code.
      if (token.cells > 0 && tokens[i - 1].cells > 0) {
        EXPECT_FALSE(
            token.character == tokens[i - 1].character &&
            (token.code != CrunchCode::Character || tokens[i - 1].code != CrunchCode::Character))
            << screen.name << " splits a run at " << token.offset;
      }
      // Plain repeats stay below the run thresholds.
      if (i >= 4 && token.code == CrunchCode::Character) {
        int same = 1;
        while (same < 4 && tokens[i - same].code == CrunchCode::Character &&
               tokens[i - same].character == token.character) {
          ++same;
        }
        EXPECT_LT(same, token.character == ' ' ? 3 : 4) << screen.name << " at " << token.offset;
      }
      // No row ends in blanks.
      if (token.code == CrunchCode::NewRow && tokens[i - 1].cells > 0) {
        EXPECT_NE(tokens[i - 1].character, ' ') << screen.name << " at " << token.offset;
      }
    }
    // Crunching the decoded picture again gives the very same bytes.
    const auto again = crunch::CrunchRows(crunch::ReviewRows(crunch::DecodeStream(stream)));
    EXPECT_TRUE(std::equal(again.begin(), again.end(), stream.begin(), stream.end()))
        << screen.name;
  }
}

TEST(StoredScreens, RowsAreDrawnExactlyOverTheirColumns) {
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    std::vector<int> expected(25, -1);
    std::fill(expected.begin(), expected.begin() + 10, screen.logo_last_column);
    expected[10] = expected[11] = 79;
    expected[12] = 78;
    expected[13] = 45;
    EXPECT_EQ(DrawnColumns(rows, screen.name), expected) << screen.name;
    for (int row = 0; row < 14; ++row) {
      for (int column = 0; column < 80; ++column) {
        if (!rows[row][column].drawn) continue;
        EXPECT_EQ(rows[row][column].attribute, 0x07) << screen.name << " " << row << "," << column;
        const auto character = static_cast<char>(rows[row][column].character);
        EXPECT_TRUE(AllowedCharacters.find(character) != std::string::npos ||
                    (character >= 'a' && character <= 'z'))
            << screen.name << " " << row << "," << column << " has "
            << int{rows[row][column].character};
      }
    }
  }
}

TEST(StoredScreens, TheLogoStandsInItsLetterColumnsWithTheShadingBand) {
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    for (int row = 0; row < 10; ++row) {
      for (int column = 0; column <= screen.logo_last_column; ++column) {
        const bool in_letter =
            std::any_of(screen.letters.begin(), screen.letters.end(),
                        [&](Columns l) { return column >= l.first && column <= l.last; });
        if (!in_letter) {
          EXPECT_EQ(rows[row][column].character, ' ') << screen.name << " " << row << "," << column;
        }
      }
    }
    // Rows 3-5: stems only, "$" at each edge and the row's shade inside.
    const char shades[] = {';', 'l', 'i'};
    for (int band = 0; band < 3; ++band) {
      const std::string text = RowText(rows[3 + band], 0, screen.logo_last_column);
      for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string stem = text.substr(at, end - at);
        EXPECT_EQ(stem, "$" + std::string(stem.size() - 2, shades[band]) + "$")
            << screen.name << " row " << 3 + band << " column " << at;
        at = text.find_first_not_of(' ', end);
      }
    }
  }
}

TEST(StoredScreens, EveryLetterReachesBothEdgesOfItsColumns) {
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    const auto drawn_in_column = [&](int column) {
      return std::any_of(rows.begin(), rows.begin() + 10,
                         [&](const DecodedRow& row) { return row[column].character != ' '; });
    };
    for (const Columns letter : screen.letters) {
      EXPECT_TRUE(drawn_in_column(letter.first))
          << screen.name << ": the letter at " << letter.first << "-" << letter.last
          << " leaves its first column empty";
      EXPECT_TRUE(drawn_in_column(letter.last))
          << screen.name << ": the letter at " << letter.first << "-" << letter.last
          << " leaves its last column empty";
    }
  }
}

// Each letter reads on its own: in no row does a letter's last drawn cell
// stand right against the next letter's first.
TEST(StoredScreens, NeighbouringLettersNeverTouch) {
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    for (std::size_t l = 0; l + 1 < screen.letters.size(); ++l) {
      const Columns left = screen.letters[l], right = screen.letters[l + 1];
      for (int row = 0; row < 10; ++row) {
        const std::string text = RowText(rows[row], left.first, right.last);
        const std::size_t split = static_cast<std::size_t>(right.first - left.first);
        const std::size_t left_end = text.substr(0, split).find_last_not_of(' ');
        const std::size_t right_start = text.find_first_not_of(' ', split);
        if (left_end == std::string::npos || right_start == std::string::npos) continue;
        EXPECT_GT(right_start, left_end + 1) << screen.name << " row " << row << ": letters at "
                                             << left.first << " and " << right.first << " touch";
      }
    }
  }
}

// The dot of an i is a bar on row 0 over its block, narrower than the block
// so that it does not read as the block's rounded top.
TEST(StoredScreens, TheDotOfAnIIsABarNarrowerThanItsBlock) {
  struct Dot {
    const StoredScreen& screen;
    Columns letter;
  };
  for (const Dot& dot : {Dot{Screens[1], {48, 62}}, Dot{Screens[1], {64, 78}},
                         Dot{Screens[2], {29, 38}}, Dot{Screens[2], {54, 63}}}) {
    const auto rows = crunch::DecodeStream(StreamOf(dot.screen.art()));
    const std::string bar = RowText(rows[0], dot.letter.first, dot.letter.last);
    const std::size_t first = bar.find_first_not_of(' '), last = bar.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << dot.screen.name << " " << dot.letter.first;
    EXPECT_EQ(bar.substr(first, last - first + 1).find(' '), std::string::npos)
        << dot.screen.name << " " << dot.letter.first << ": " << bar;
    EXPECT_LE(last - first + 1, bar.size() - 2) << dot.screen.name << " " << dot.letter.first;
    EXPECT_EQ(RowText(rows[1], dot.letter.first, dot.letter.last).find(' '), std::string::npos)
        << dot.screen.name << " " << dot.letter.first << ": the block starts on row 1";
  }
}

// Lower ends and undersides open with the grave accent, "^", the double quote
// and 0xFD, and close with 0xFD, the double quote, "^" and "'"; the two
// forms may share their 0xFD at the point of a narrow end. A grave accent
// inside a stem on rows 7 and 8 is a notch, not an end.
TEST(StoredScreens, LowerEndsAreTheFullFourCharacterForms) {
  const std::string opening = "`^\"\xFD";
  const std::string closing = "\xFD\"^'";
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    for (int row = 0; row < 10; ++row) {
      const std::string text = RowText(rows[row], 0, 79);
      for (std::size_t column = 0; column < text.size(); ++column) {
        const bool notch = (row == 7 || row == 8) && column > 0 && text[column - 1] == '$';
        if (text[column] == '`' && !notch) {
          EXPECT_EQ(text.substr(column, 4), opening)
              << screen.name << " row " << row << " column " << column;
        }
        if (text[column] == '\'') {
          EXPECT_EQ(text.substr(column < 3 ? 0 : column - 3, 4), closing)
              << screen.name << " row " << row << " column " << column;
        }
      }
    }
  }
}

// Where the gap between two stems closes at the bottom (a run of blanks
// with a "$" on each side and every cell under it drawn), the stems are
// joined there with "g", never with a dot or another end.
TEST(StoredScreens, TwoStemsThatMeetAtTheBottomAreJoinedWithG) {
  for (const StoredScreen& screen : Screens) {
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    for (int row = 0; row < 9; ++row) {
      const std::string text = RowText(rows[row], 0, screen.logo_last_column);
      const std::string below = RowText(rows[row + 1], 0, screen.logo_last_column);
      for (std::size_t first = text.find(' '); first != std::string::npos;) {
        const std::size_t end = std::min(text.find_first_not_of(' ', first), text.size());
        const bool between_stems =
            first > 0 && text[first - 1] == '$' && end < text.size() && text[end] == '$';
        const std::string join = below.substr(first, end - first);
        if (between_stems && join.find(' ') == std::string::npos) {
          EXPECT_EQ(join, std::string(join.size(), 'g'))
              << screen.name << ": the stems at row " << row << ", columns " << first - 1 << " and "
              << end << " meet on row " << row + 1 << " with \"" << join << '"';
        }
        first = text.find(' ', end);
      }
    }
  }
}

TEST(StoredScreens, CreditRowAndDripsAreTheSameOnAllThree) {
  const auto stream_of_rows_10_on = [](const CrunchedImage& image) {
    const auto stream = StreamOf(image);
    const auto tokens = crunch::Tokenize(stream);
    int new_rows = 0;
    for (const Token& token : tokens) {
      if (token.code == CrunchCode::NewRow && ++new_rows == 10) {
        return std::vector<std::uint8_t>(stream.begin() + static_cast<long>(token.offset) + 1,
                                         stream.end());
      }
    }
    return std::vector<std::uint8_t>{};
  };
  const auto menu_tail = stream_of_rows_10_on(MenuArt());
  EXPECT_FALSE(menu_tail.empty());
  for (const StoredScreen& screen : Screens) {
    EXPECT_EQ(stream_of_rows_10_on(screen.art()), menu_tail) << screen.name;
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    const std::string credit = RowText(rows[10], 0, 79);
    EXPECT_EQ(credit.substr(0, 6), "`^\"\xFD\xF6.") << screen.name;
    EXPECT_EQ(credit.substr(6, 6), std::string(6, ' ')) << screen.name;
    EXPECT_EQ(credit.substr(12, 57), CreditText) << screen.name;
    EXPECT_EQ(credit.substr(69, 8), std::string(8, ' ')) << screen.name;
    EXPECT_EQ(credit.substr(77), "`'.") << screen.name;

    const std::string row11 = RowText(rows[11], 0, 79);
    EXPECT_EQ(row11.find_first_not_of(' '), 6u) << screen.name;
    EXPECT_EQ(row11.substr(78), ";'") << screen.name;
    const std::string row12 = RowText(rows[12], 0, 78);
    EXPECT_EQ(row12.find_first_not_of(' '), 8u) << screen.name;
    const std::string row13 = RowText(rows[13], 0, 45);
    EXPECT_GE(row13.find_first_not_of(' '), 26u) << screen.name;
    for (const std::string& drips : {row11, row12, row13}) {
      EXPECT_EQ(drips.find_first_not_of(DripCharacters), std::string::npos)
          << screen.name << ": " << drips;
    }
  }
}

TEST(StoredScreens, DrawnOverAClearedScreenOnlyTheirOwnCellsChange) {
  for (const StoredScreen& screen : Screens) {
    RenderRun run;
    run.Draw(pc::ModeColour80, [&] { DrawCrunched(screen.art(), 0); });
    // What the renderer drew is what the review decoder reads from the bytes.
    const auto rows = crunch::DecodeStream(StreamOf(screen.art()));
    std::vector<Cells> expected;
    for (int row = 0; row < 25; ++row) {
      std::string drawn;
      while (drawn.size() < 80 && rows[row][drawn.size()].drawn)
        drawn.push_back(static_cast<char>(rows[row][drawn.size()].character));
      expected.push_back({pc::CellOffset(row, 0), drawn, 0x07});
    }
    EXPECT_EQ(Differences(run.Colour(), expected), "") << screen.name;
  }
}

}  // namespace
}  // namespace screens
