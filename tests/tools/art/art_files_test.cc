#include "tools/art/art_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/sauce/record.h"

namespace art {
namespace {

// Rows of cleared cells (blanks in light grey on black).
Cells Cleared(int rows) {
  Cells cells(static_cast<std::size_t>(rows) * 160);
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    cells[at] = ' ';
    cells[at + 1] = 0x07;
  }
  return cells;
}

void Put(Cells& cells, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  cells[static_cast<std::size_t>(row * 160 + column * 2)] = character;
  cells[static_cast<std::size_t>(row * 160 + column * 2 + 1)] = attribute;
}

// "ab" on row 0 and a bright red "c" in the last column of row 2.
Cells SmallScreen() {
  Cells cells = Cleared(25);
  Put(cells, 0, 0, 'a', 0x07);
  Put(cells, 0, 1, 'b', 0x07);
  Put(cells, 2, 79, 'c', 0x0C);
  return cells;
}

const ArtInfo Info{
    .title = "zolty main menu", .author = "zolty", .group = "kovax", .date = "20240131"};

// The text before the trailer, and the trailer, which must be sound.
std::string TextOf(const std::vector<std::uint8_t>& file, sauce::Record& record) {
  const sauce::Decoded decoded = sauce::DecodeTrailer(file);
  EXPECT_TRUE(decoded.trailer) << decoded.error;
  if (!decoded.trailer) return "";
  EXPECT_TRUE(sauce::CheckTrailer(*decoded.trailer).empty());
  record = decoded.trailer->record;
  return std::string(file.begin(), file.begin() + record.file_size);
}

TEST(ArtFiles, BinHoldsTheShownRowsAndSaysHowThePcShowsThem) {
  sauce::Record record;
  const std::string text = TextOf(BinFile(SmallScreen(), Info), record);
  const Cells cells = SmallScreen();
  EXPECT_EQ(text, std::string(cells.begin(), cells.begin() + 3 * 160));
  EXPECT_EQ(record.data_type, 5) << "binary text";
  EXPECT_EQ(record.file_type, 40) << "80 columns";
  EXPECT_EQ(record.tflags, 0x04) << "9-pixel letters";
  EXPECT_EQ(std::string(record.tinfo_s.begin(), record.tinfo_s.begin() + 8),
            std::string("IBM VGA\0", 8));
  EXPECT_EQ(record.title, "zolty main menu");
  EXPECT_EQ(record.author, "zolty");
  EXPECT_EQ(record.group, "kovax");
  EXPECT_EQ(record.date, "20240131");
}

TEST(ArtFiles, AnsEndsShortRowsWithALineEndAndLetsFullRowsWrap) {
  sauce::Record record;
  const std::string text = TextOf(AnsFile(SmallScreen(), Info), record);
  EXPECT_EQ(text,
            "\x1b[0;37;40mab\x1b[0m\r\n"
            "\r\n"
            "\x1b[0;37;40m" +
                std::string(79, ' ') + "\x1b[0;1;31;40mc\x1b[0m");
  EXPECT_EQ(record.data_type, 1) << "character";
  EXPECT_EQ(record.file_type, 1) << "ANSi";
  EXPECT_EQ(record.tinfo1, 80);
  EXPECT_EQ(record.tinfo2, 3);
  EXPECT_EQ(record.tflags, 0x04);
}

TEST(ArtFiles, ARowAfterAFullRowDrawsACellBeforeItsLineEnd) {
  // A viewer has moved on after a full row and a terminal has not yet, so a
  // bare CR LF would mean two rows to one and one row to the other.
  Cells cells = Cleared(3);
  for (int column = 0; column < 80; ++column) Put(cells, 0, column, 'x', 0x07);
  Put(cells, 2, 0, 'y', 0x07);
  sauce::Record record;
  const std::string text = TextOf(AnsFile(cells, Info), record);
  EXPECT_EQ(text, "\x1b[0;37;40m" + std::string(80, 'x') + "\x1b[0m" + "\x1b[0;37;40m \x1b[0m\r\n" +
                      "\x1b[0;37;40my\x1b[0m\r\n");
}

TEST(ArtFiles, BlanksOnBlackShowNothingWhateverTheirForeground) {
  Cells cells = Cleared(4);
  Put(cells, 0, 5, ' ', 0x0F);   // white blank on black: nothing
  Put(cells, 1, 5, 0x00, 0x8E);  // blinking yellow 00h on black: nothing
  Put(cells, 2, 5, 0xFF, 0x10);  // FFh on blue: shown
  EXPECT_EQ(ShownRows(cells), 3);
  sauce::Record record;
  const std::string text = TextOf(AnsFile(cells, Info), record);
  EXPECT_EQ(text, "\r\n\r\n\x1b[0;37;40m     \x1b[0;30;44m\xff\x1b[0m\r\n");
  EXPECT_EQ(ShownRows(Cleared(25)), 0);
}

TEST(ArtFiles, ControlCodesAViewerActsOnShowAsBlanksInAnsButStayInBin) {
  Cells cells = Cleared(1);
  const std::string controls("\x00\t\n\r\x1a\x1b\x01\x7f", 8);
  for (std::size_t column = 0; column < controls.size(); ++column) {
    Put(cells, 0, static_cast<int>(column), static_cast<std::uint8_t>(controls[column]), 0x70);
  }
  sauce::Record record;
  EXPECT_EQ(TextOf(AnsFile(cells, Info), record), "\x1b[0;30;47m      \x01\x7f\x1b[0m\r\n");
  EXPECT_EQ(TextOf(BinFile(cells, Info), record), std::string(cells.begin(), cells.end()));
}

TEST(ArtFiles, ColourCodesSetThePcAttributeFromScratch) {
  struct Case {
    std::uint8_t attribute;
    const char* code;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x01, "\x1b[0;34;40m"},  // blue is ANSI 4
      {0x04, "\x1b[0;31;40m"},   {0x06, "\x1b[0;33;40m"},  // red is ANSI 1, brown ANSI 3
      {0x03, "\x1b[0;36;40m"},   {0x0E, "\x1b[0;1;33;40m"},
      {0x4E, "\x1b[0;1;33;41m"}, {0x9F, "\x1b[0;1;5;37;44m"},
  };
  for (const Case& c : cases) {
    Cells cells = Cleared(1);
    Put(cells, 0, 0, 'x', c.attribute);
    sauce::Record record;
    EXPECT_EQ(TextOf(AnsFile(cells, Info), record), std::string(c.code) + "x\x1b[0m\r\n")
        << std::hex << int{c.attribute};
  }
}

}  // namespace
}  // namespace art
