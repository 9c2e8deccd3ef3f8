#include "appgen/stored_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace appgen {
namespace {

// The texts that the program and its users rely on, where the screens hold them.
TEST(StoredScreens, TextsStandWhereTheProgramExpectsThem) {
  struct Case {
    const char* image_name;
    const std::uint8_t* image;
    int row, column;  // 1-based
    std::string text;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {"logo", LogoArt.data(), 13, 40, "We will eat you like", 0x0F},
      {"logo", LogoArt.data(), 14, 43, "boar weevils!", 0x0F},
      {"logo", LogoArt.data(), 12, 41, std::string(18, '\x9b'), 0x08},
      {"logo", LogoArt.data(), 11, 40, std::string(20, '\xdc'), 0x08},
      {"logo", LogoArt.data(), 15, 40, std::string(20, '\xdf'), 0x08},
      {"logo", LogoArt.data(), 14, 41, "\x9b", 0x08},
      {"logo", LogoArt.data(), 14, 57, "\x9b\x9b", 0x08},
      {"logo", LogoArt.data(), 19, 64, "think happy", 0x4E},
      {"logo", LogoArt.data(), 20, 65, "thoughts!", 0x4E},
      {"options", OptionsArt.data(), 4, 48, "OPTIONS LIST!", 0x0F},
      {"options", OptionsArt.data(), 6, 46, "1", 0x08},
      {"options", OptionsArt.data(), 6, 48, "apply as artist", 0x07},
      {"options", OptionsArt.data(), 8, 46, "2", 0x08},
      {"options", OptionsArt.data(), 8, 48, "apply as coder", 0x07},
      {"options", OptionsArt.data(), 10, 46, "3", 0x08},
      {"options", OptionsArt.data(), 10, 48, "apply as distro", 0x07},
      {"options", OptionsArt.data(), 12, 46, "4", 0x08},
      {"options", OptionsArt.data(), 12, 48, "apply as reciever", 0x07},
      {"options", OptionsArt.data(), 14, 46, "5", 0x08},
      {"options", OptionsArt.data(), 14, 48, "apply as tight ass", 0x07},
      {"options", OptionsArt.data(), 18, 44, "NOTE:", 0x0B},
      {"options", OptionsArt.data(), 18, 51, "options 1-4 are no", 0x0B},
      {"options", OptionsArt.data(), 19, 51, "longer valid", 0x0B},
      {"form", FormArt.data(), 4, 6, "Handle: [..........]", 0x08},
      {"form", FormArt.data(), 5, 6, "Real Name: [..........]", 0x08},
      {"form", FormArt.data(), 6, 6, "phone number: [..........]", 0x08},
      {"form", FormArt.data(), 9, 6, "Other people you know:", 0x08},
      {"form", FormArt.data(), 10, 6, "[..........]", 0x08},
      {"form", FormArt.data(), 11, 6, "[..........]", 0x08},
      {"form", FormArt.data(), 13, 6, "How many years your ass has", 0x08},
      {"form", FormArt.data(), 14, 6, "been taken advantage of: [..]", 0x08},
      {"form", FormArt.data(), 16, 6, "How many inches your hole can", 0x08},
      {"form", FormArt.data(), 17, 6, "be spread: [...]", 0x08},
      {"form", FormArt.data(), 19, 6, "Best time to reach you: [......]", 0x08},
      {"thanks", ThanksArt.data(), 4, 15, "tHANK yOU fOR aPPLYING tO tORMEX.  zIP tHIS aPP wITH",
       0x0F},
      {"thanks", ThanksArt.data(), 5, 15, "3 pICTURES oF yOUR aSS aND sEND iT tO oUR mAIN mAN",
       0x0F},
      {"thanks", ThanksArt.data(), 6, 15, "dUSTYcRUMB!  oNCE aGAIN, tHANKS fOR aPPLYING!", 0x0F},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      const std::size_t at = 160 * (c.row - 1) + 2 * (c.column - 1 + i);
      ASSERT_EQ(c.image[at], static_cast<std::uint8_t>(c.text[i])) << c.image_name << " " << c.text;
      ASSERT_EQ(c.image[at + 1], c.attribute) << c.image_name << " " << c.text;
    }
  }
}

// Every cell that is not a light grey blank lies in a place the screen's
// description gives it, in one of that place's colours.
TEST(StoredScreens, NothingIsDrawnOutsideItsPlace) {
  struct Place {
    int first_row, last_row, first_column, last_column;  // 1-based
    std::vector<std::uint8_t> colours;
  };
  struct Case {
    const char* name;
    const std::uint8_t* image;
    int rows;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {"logo",
       LogoArt.data(),
       22,
       {{5, 9, 17, 60, {0x21, 0x01, 0x02, 0x0A}},
        {10, 19, 1, 21, {0x0E, 0x6E, 0x7E, 0x05, 0x04}},
        {14, 19, 20, 39, {0x08, 0x78, 0x07, 0x7F}},
        {11, 15, 38, 61, {0x08, 0x0F}},
        {16, 22, 46, 60, {0x0E, 0x4E, 0x04}},
        {19, 19, 64, 74, {0x4E}},
        {20, 20, 65, 73, {0x4E}}}},
      {"options",
       OptionsArt.data(),
       24,
       {{3, 24, 1, 40, {0x05, 0x0C, 0x08, 0x0F, 0x0E, 0x01}},
        {4, 4, 48, 60, {0x0F}},
        {6, 14, 46, 46, {0x08}},
        {6, 14, 48, 65, {0x07}},
        {18, 18, 44, 48, {0x0B}},
        {18, 19, 51, 68, {0x0B}}}},
      {"form",
       FormArt.data(),
       23,
       {{4, 19, 6, 37, {0x08}}, {4, 23, 50, 50, {0x0F}}, {4, 23, 54, 54, {0x0F}}}},
      {"thanks", ThanksArt.data(), 6, {{4, 6, 15, 66, {0x0F}}}},
  };
  for (const Case& c : cases) {
    for (int row = 1; row <= c.rows; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const std::size_t at = 160 * (row - 1) + 2 * (column - 1);
        const std::uint8_t character = c.image[at], attribute = c.image[at + 1];
        if (character == ' ' && attribute == 0x07) continue;
        const bool placed = std::any_of(c.places.begin(), c.places.end(), [&](const Place& p) {
          return row >= p.first_row && row <= p.last_row && column >= p.first_column &&
                 column <= p.last_column &&
                 std::find(p.colours.begin(), p.colours.end(), attribute) != p.colours.end();
        });
        EXPECT_TRUE(placed) << c.name << " at column " << column << ", row " << row << ": "
                            << int{character} << " in " << std::hex << int{attribute};
      }
    }
  }
}

TEST(StoredScreens, TheBubblesSidesAreDarkGreyShadesDownColumns38And61) {
  for (int row = 11; row <= 15; ++row) {
    for (const int column : {38, 61}) {
      const std::size_t at = 160 * (row - 1) + 2 * (column - 1);
      EXPECT_GE(LogoArt[at], 0xB0) << column << "," << row;
      EXPECT_LE(LogoArt[at], 0xB2) << column << "," << row;
      EXPECT_EQ(LogoArt[at + 1], 0x08) << column << "," << row;
    }
  }
}

TEST(StoredScreens, TheFormsWhiteLettersRunDownColumns50And54) {
  const std::string down50 = "THANK YOU FOR APPLY|", down54 = "ING TO TORMEX!!!!!!!";
  for (int row = 4; row <= 23; ++row) {
    for (const auto& [column, letters] : {std::pair{50, down50}, std::pair{54, down54}}) {
      const std::size_t at = 160 * (row - 1) + 2 * (column - 1);
      const char letter = letters[row - 4];
      EXPECT_EQ(FormArt[at], static_cast<std::uint8_t>(letter)) << column << "," << row;
      EXPECT_EQ(FormArt[at + 1], letter == ' ' ? 0x07 : 0x0F) << column << "," << row;
    }
  }
}

TEST(StoredScreens, ThePicturesUseOnlyTheirColours) {
  struct Case {
    const char* name;
    const std::uint8_t* image;
    int first_row, last_row, first_column, last_column;
    std::vector<std::uint8_t> colours;
  };
  const Case cases[] = {
      {"title", LogoArt.data(), 5, 9, 17, 60, {0x21, 0x01, 0x02, 0x0A}},
      {"face", LogoArt.data(), 16, 22, 46, 60, {0x0E, 0x4E, 0x04}},
      {"options picture", OptionsArt.data(), 3, 24, 1, 40, {0x05, 0x0C, 0x08, 0x0F, 0x0E, 0x01}},
  };
  for (const Case& c : cases) {
    int blue = 0, light_green = 0;
    for (int row = c.first_row; row <= c.last_row; ++row) {
      for (int column = c.first_column; column <= c.last_column; ++column) {
        const std::size_t at = 160 * (row - 1) + 2 * (column - 1);
        const std::uint8_t attribute = c.image[at + 1];
        if (c.image[at] == ' ' && attribute == 0x07) continue;
        EXPECT_NE(std::find(c.colours.begin(), c.colours.end(), attribute), c.colours.end())
            << c.name << " at " << column << "," << row;
        blue += attribute == 0x01;
        light_green += attribute == 0x0A;
      }
    }
    if (c.image == OptionsArt.data()) {
      EXPECT_EQ(blue, 2) << "two blue cells";
    }
    if (c.first_row == 5) {
      EXPECT_EQ(light_green, 3) << "three light green cells";
    }
  }
}

}  // namespace
}  // namespace appgen
