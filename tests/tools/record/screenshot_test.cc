#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/terminal/palette.h"
#include "tests/tools/record/record_run.h"
#include "tools/record/recording.h"
#include "tools/record/recording_files.h"
#include "tools/record/screen_png.h"

namespace record {
namespace {

const PsfFont& Font() {
  static const PsfFont font = PsfFont::Load(std::string(DefaultFontPath));
  return font;
}

// The pixel the VGA shows at (x, y) of a cell: the glyph's bit, or for the
// ninth column the eighth's bit on line-drawing characters and background
// on the others.
bool Lit(std::uint8_t character, int x, int y) {
  const Glyph& glyph = Font().GlyphOf(character);
  if (x < 8) return (glyph[y] & (0x80 >> x)) != 0;
  return character >= 0xC0 && character <= 0xDF && (glyph[y] & 0x01) != 0;
}

// The first pixel of the image that is not what the snapshot's cell shows
// in its attribute's colours; "" when all agree.
std::string DifferenceFromSnapshot(const RgbImage& image, const pc::Snapshot& screen) {
  if (image.width != 720 || image.height != 400) return "image is not 720x400";
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const std::uint8_t character = screen.Char(row, column);
      const std::uint8_t attribute = screen.Attr(row, column);
      const bool cursor_here =
          screen.cursor.visible && screen.cursor.row == row && screen.cursor.column == column;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          const bool cursor = cursor_here && y >= 13 && y <= 14;
          const int colour =
              cursor || Lit(character, x, y) ? attribute & 0x0F : (attribute >> 4) & 7;
          if (!(image.At(column * 9 + x, row * 16 + y) == pc::CgaColour(colour))) {
            return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                   " pixel " + std::to_string(x) + "," + std::to_string(y);
          }
        }
      }
    }
  }
  return "";
}

std::string ScriptText(const char* name) {
  std::ifstream in(std::string(RECORDINGS_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Screenshot, TheFontIsThePcsCharacterSet) {
  const Glyph blank{};
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(Font().GlyphOf(' '), blank);
  EXPECT_EQ(Font().GlyphOf(0), blank);
  EXPECT_EQ(Font().GlyphOf(0xDB), full);  // full block
  EXPECT_NE(Font().GlyphOf('A'), blank);
  EXPECT_NE(Font().GlyphOf(0x01), Font().GlyphOf(0x02));  // the two smileys
  // The horizontal line runs through every column of its cell.
  const Glyph& line = Font().GlyphOf(0xC4);
  EXPECT_TRUE(std::find(line.begin(), line.end(), 0xFF) != line.end());
}

TEST(Screenshot, NinthColumnColoursAndBlinkAsTheVgaDrewThem) {
  pc::Snapshot screen;
  screen.cells.assign(pc::ShownBytes, 0);
  screen.cursor.visible = false;
  const struct {
    std::uint8_t character, attribute;
  } cells[] = {{0xC4, 0x1E}, {0xB1, 0x07}, {0xDB, 0x8C}, {'A', 0x4F}, {0xCD, 0x02}};
  for (int i = 0; i < static_cast<int>(std::size(cells)); ++i) {
    screen.cells[pc::CellOffset(2, i)] = cells[i].character;
    screen.cells[pc::CellOffset(2, i) + 1] = cells[i].attribute;
  }
  const ScreenPixels pixels = DrawScreen(FrameOfSnapshot(screen, RecordingCaps()), Font());
  const auto at = [&](int column, int x, int y) {
    return pixels[static_cast<std::size_t>(2 * 16 + y) * ImageWidth + column * 9 + x];
  };
  int line_rows = 0, shade_rows_with_eighth = 0;
  for (int y = 0; y < 16; ++y) {
    // Line drawing (C4h, CDh): the ninth column repeats the eighth.
    EXPECT_EQ(at(0, 8, y), at(0, 7, y)) << y;
    EXPECT_EQ(at(4, 8, y), at(4, 7, y)) << y;
    line_rows += at(0, 8, y) == 14 ? 1 : 0;
    // The shade B1h lies outside C0h-DFh: its ninth column is background.
    EXPECT_EQ(at(1, 8, y), 0) << y;
    shade_rows_with_eighth += at(1, 7, y) == 7 ? 1 : 0;
    // A blinking full block is drawn in its visible phase, all nine columns.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(at(2, x, y), 12) << x << "," << y;
    EXPECT_EQ(at(3, 8, y), 4) << y;  // red background behind "A"
  }
  EXPECT_GT(line_rows, 0);
  EXPECT_GT(shade_rows_with_eighth, 0);
  EXPECT_EQ(at(0, 0, 0), 1);  // blue background of the line cell
}

// Each screenshot the tool writes, read back from its PNG, shows cell by
// cell what the scripted run's snapshot holds at that moment.
TEST(Screenshot, PngCellsMatchTheScriptedSnapshots) {
  TempFolder folder;
  for (const char* name : {"zolty_menu.keys", "zolty_question.keys", "tormex.keys"}) {
    const KeyScript script = ScriptOf(ScriptText(name));
    const Recording recording = RunScript(script);
    const std::vector<std::string> written = WriteShots(recording, Font(), folder.path());
    ASSERT_EQ(written.size(), recording.shots.size()) << name;
    ASSERT_FALSE(written.empty()) << name;
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(DifferenceFromSnapshot(ReadPng(written[i]), recording.shots[i].screen), "")
          << written[i];
    }
  }
}

TEST(Screenshot, AShotShowsTheScreenJustBeforeTheKeysOfItsMoment) {
  const Recording recording =
      RunScript(ScriptOf("program tormex\nat 0.5 shot early.png\nat 1 shot logo.png\nkey Space\nat "
                         "2 shot options.png\n"));
  ASSERT_EQ(recording.shots.size(), 3u);
  EXPECT_EQ(recording.shots[1].screen.cells, recording.shots[0].screen.cells);
  EXPECT_NE(recording.shots[2].screen.cells, recording.shots[1].screen.cells);
  EXPECT_NE(recording.shots[2].screen.Text().find("OPTIONS LIST"), std::string::npos);
}

TEST(Screenshot, EveryCommittedScriptTakesItsShotsWhileItsProgramRuns) {
  for (const char* name : {"zolty_menu.keys", "zolty_question.keys", "zolty_trivia.keys",
                           "zolty_request.keys", "tormex.keys"}) {
    const KeyScript script = ScriptOf(ScriptText(name));
    const Recording recording = RunScript(script);
    for (const Shot& shot : recording.shots) {
      EXPECT_NE(shot.screen.time_ns, recording.final_screen.time_ns) << name << " " << shot.name;
    }
  }
}

TEST(Screenshot, BadFontsAreRefusedWithTheReason) {
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"not a font", "not a console font"},
      {std::string("\x36\x04\x00\x08", 4) + std::string(256 * 8, '\0'), "not 8x16"},
      {std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'), "cut short"},
  };
  for (const Case& c : cases) {
    try {
      PsfFont::FromBytes(c.bytes);
      ADD_FAILURE() << c.reason;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(PsfFont::Load("/nonexistent/font.psf.gz"), std::runtime_error);
}

}  // namespace
}  // namespace record
