#include "appgen/field_editor.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "appgen/console.h"
#include "appgen/stored_screens.h"
#include "tests/appgen/tormex_run.h"

namespace appgen {
namespace {

// One step of a key script: typed text or a key.
using Step = std::variant<std::string, pc::Key>;

struct Field {
  std::uint8_t max_length, column, row;
};
constexpr Field Handle{10, 15, 4};
constexpr Field Years{2, 32, 14};

struct Edited {
  Text result;
  std::string cells;  // the field's row from its bracket on
  std::vector<std::uint8_t> attributes;
  int cursor_column = 0;
  int sounds = 0;
};

// Edits one field of the form, starting in the highlight's colours as the
// program does, with the keys of the script.
Edited Edit(const Field& field, const std::vector<Step>& script, std::string_view prompt = "",
            std::string_view start = "") {
  TormexRun run;
  for (const Step& step : script) {
    if (const auto* text = std::get_if<std::string>(&step)) {
      run.Type(*text);
    } else {
      run.backend.KeyAtNextWait(std::get<pc::Key>(step));
    }
  }
  Edited edited;
  run.Piece([&] {
    ShowForm();
    SetPaper(7);
    SetInk(15);
    edited.result = EditField(prompt, start, field.max_length, field.column, field.row, 8, '.');
  });
  const pc::Snapshot& screen = run.End();
  const int bracket = field.column - 2;
  edited.cells = screen.Row(field.row - 1).substr(bracket, field.max_length + 2);
  for (int i = 0; i < field.max_length; ++i) {
    edited.attributes.push_back(screen.Attr(field.row - 1, field.column - 1 + i));
  }
  edited.cursor_column = screen.cursor.column + 1;
  edited.sounds = static_cast<int>(run.backend.Sounds().size());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(screen.cursor.row + 1, field.row);
  return edited;
}

TEST(EditField, TypedKeysGiveTheTextTheCellsAndTheCursor) {
  using pc::Key;
  struct Case {
    const char* name;
    Field field;
    std::vector<Step> script;
    Text result;
    std::string cells;
    int cursor_column;
  };
  const Case cases[] = {
      {"untouched Enter", Handle, {"\r"}, "", "[..........]", 15},
      {"a, b, c, Backspace, d", Handle, {"abc", Key::Backspace, "d\r"}, "abd", "[abd.......]", 18},
      {"Backspace on an empty field",
       Handle,
       {Key::Backspace, Key::Backspace, "\r"},
       "",
       "[..........]",
       15},
      {"a full field refuses a third character", Years, {"abc\r"}, "ab", "[ab]", 34},
      {"Backspace in a full field", Years, {"abc", Key::Backspace, "\r"}, "a", "[a.]", 33},
      {"all back and again",
       Handle,
       {"xy", Key::Backspace, Key::Backspace, Key::Backspace, "z\r"},
       "z",
       "[z.........]",
       16},
      {"cursor up types H", Handle, {Key::Up, "\r"}, "H", "[H.........]", 16},
      {"the second codes of cursor and function keys",
       Handle,
       {Key::Left, Key::Right, Key::Down, Key::Home, Key::End, Key::Delete, Key::F1, "\r"},
       "KMPGOS;",
       "[KMPGOS;...]",
       22},
      {"Esc and Tab do nothing",
       Handle,
       {"a", Key::Esc, Key::Tab, "b\r"},
       "ab",
       "[ab........]",
       17},
      {"control keys do nothing", Handle, {"\x01\x1a", "q\r"}, "q", "[q.........]", 16},
      {"127 and 255 are characters",
       Handle,
       {std::string("\x7f\xff\r")},
       "\x7f\xff",
       "[\x7f\xff........]",
       17},
      {"ten characters fill the field",
       Handle,
       {"0123456789XY\r"},
       "0123456789",
       "[0123456789]",
       25},
  };
  for (const Case& c : cases) {
    const Edited edited = Edit(c.field, c.script);
    EXPECT_EQ(edited.result, c.result) << c.name;
    EXPECT_EQ(edited.cells, c.cells) << c.name;
    EXPECT_EQ(edited.cursor_column, c.cursor_column) << c.name;
    EXPECT_EQ(edited.sounds, 0) << c.name << ": the editor never sounds";
  }
}

TEST(EditField, TypedTextIsDarkGreyOnBlackLikeTheForm) {
  const Edited edited = Edit(Handle, {"abc", pc::Key::Backspace, "\r"});
  for (const std::uint8_t attribute : edited.attributes) EXPECT_EQ(attribute, 0x08);
}

TEST(EditField, ThePromptIsDrawnAndTheStartTextOnlyBeginsTheBuffer) {
  // Typing appends to the start text; Backspace takes out the character at
  // the typed count, which with a start text is one of its own.
  const Edited edited = Edit(Handle, {"a", pc::Key::Backspace, "b\r"}, ">", "xyz");
  EXPECT_EQ(edited.result, "yzab");
  EXPECT_EQ(edited.cells, "[>b........]");
}

}  // namespace
}  // namespace appgen
