#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(KeystrokeFor, MatchesThePcCodes) {
  constexpr Modifiers None{}, Shift{true, false, false}, Ctrl{false, true, false},
      Alt{false, false, true};
  struct Case {
    const char* name;
    Key key;
    Modifiers modifiers;
    Keystroke expected;
  };
  const Case cases[] = {
      {"Enter", Key::Enter, None, {13, 0x1C}},
      {"Esc", Key::Esc, None, {27, 0x01}},
      {"Backspace", Key::Backspace, None, {8, 0x0E}},
      {"Tab", Key::Tab, None, {9, 0x0F}},
      {"Shift-Tab", Key::Tab, Shift, {0, 0x0F}},
      {"star", Key::Digit8, Shift, {42, 0x09}},
      {"pad star", Key::PadStar, None, {42, 0x37}},
      {"a", Key::A, None, {'a', 0x1E}},
      {"A", Key::A, Shift, {'A', 0x1E}},
      {"Ctrl-A", Key::A, Ctrl, {1, 0x1E}},
      {"Ctrl-Z", Key::Z, Ctrl, {26, 0x2C}},
      {"Ctrl-C", Key::C, Ctrl, {3, 0x2E}},
      {"Alt-Q", Key::Q, Alt, {0, 0x10}},
      {"Alt-M", Key::M, Alt, {0, 0x32}},
      {"Alt-1", Key::Digit1, Alt, {0, 0x78}},
      {"Alt-=", Key::Equals, Alt, {0, 0x83}},
      {"Ctrl-2", Key::Digit2, Ctrl, {0, 0x03}},
      {"Up", Key::Up, None, {0, 0x48}},
      {"Home", Key::Home, None, {0, 0x47}},
      {"Ins", Key::Insert, None, {0, 0x52}},
      {"Del", Key::Delete, None, {0, 0x53}},
      {"F1", Key::F1, None, {0, 0x3B}},
      {"F10", Key::F10, None, {0, 0x44}},
      {"Shift-F1", Key::F1, Shift, {0, 0x54}},
      {"Ctrl-F1", Key::F1, Ctrl, {0, 0x5E}},
      {"Alt-F10", Key::F10, Alt, {0, 0x71}},
      {"F11", Key::F11, None, {0, 0x85}},
      {"F12", Key::F12, None, {0, 0x86}},
      {"Alt-F12", Key::F12, Alt, {0, 0x8C}},
      {"Ctrl-Left", Key::Left, Ctrl, {0, 0x73}},
      {"Ctrl-Right", Key::Right, Ctrl, {0, 0x74}},
      {"Ctrl-End", Key::End, Ctrl, {0, 0x75}},
      {"Ctrl-PgDn", Key::PageDown, Ctrl, {0, 0x76}},
      {"Ctrl-Home", Key::Home, Ctrl, {0, 0x77}},
      {"Ctrl-PgUp", Key::PageUp, Ctrl, {0, 0x84}},
      {"Ctrl-]", Key::RightBracket, Ctrl, {0x1D, 0x1B}},
      {"Ctrl-\\", Key::Backslash, Ctrl, {0x1C, 0x2B}},
      {"Ctrl-^", Key::Digit6, Ctrl, {0x1E, 0x07}},
      {"Ctrl-_", Key::Minus, Ctrl, {0x1F, 0x0C}},
  };
  for (const Case& c : cases) {
    const auto got = KeystrokeFor(c.key, c.modifiers);
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->character, c.expected.character) << c.name;
    EXPECT_EQ(got->scan, c.expected.scan) << c.name;
  }
  EXPECT_FALSE(KeystrokeFor(Key::Digit1, Ctrl).has_value()) << "Ctrl-1 gives nothing";
}

TEST(KeystrokeForCharacter, FindsTheKeyThatTypesIt) {
  struct Case {
    std::uint8_t character;
    Keystroke expected;
  };
  const Case cases[] = {{'*', {42, 0x09}},  {'q', {'q', 0x10}}, {'Q', {'Q', 0x10}},
                        {13, {13, 0x1C}},   {27, {27, 0x01}},   {' ', {' ', 0x39}},
                        {'?', {'?', 0x35}}, {1, {1, 0x1E}},     {0x82, {0x82, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(KeystrokeForCharacter(c.character), c.expected) << int{c.character};
  }
}

TEST(Keyboard, KeepsEveryKeyInTypingOrderAndTellsTheHandler) {
  Keyboard keyboard;
  int downs = 0;
  keyboard.SetKeyDownHandler([&] { ++downs; });
  for (int i = 0; i < 1000; ++i) keyboard.KeyDown(Keystroke{static_cast<std::uint8_t>(i), 0});
  keyboard.KeyDown(std::nullopt);  // a lone shift key
  EXPECT_EQ(downs, 1001);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(keyboard.Take()->character, static_cast<std::uint8_t>(i));
  }
  EXPECT_TRUE(keyboard.Empty());
}

// Keys that keep arriving while older ones are taken come out in typing
// order, however long the buffer is never empty.
TEST(Keyboard, KeepsTypingOrderWhileKeysArriveAsTheyAreTaken) {
  Keyboard keyboard;
  int typed = 0, taken = 0;
  const auto type = [&] { keyboard.KeyDown(Keystroke{static_cast<std::uint8_t>(typed++), 1}); };
  const auto take = [&] {
    const std::optional<Keystroke> key = keyboard.Take();
    ASSERT_TRUE(key.has_value()) << "key " << taken;
    ASSERT_EQ(key->character, static_cast<std::uint8_t>(taken++));
  };
  type();
  for (int i = 0; i < 3000; ++i) {  // two typed for each taken, then one
    type();
    if (i % 3 != 2) type();
    take();
  }
  while (!keyboard.Empty()) take();
  EXPECT_EQ(taken, typed);
  type();
  keyboard.Discard();
  EXPECT_FALSE(keyboard.Take().has_value());
}

TEST(Keyboard, CtrlBreakNotifiesAndLeavesTheEmptyKeystroke) {
  Keyboard keyboard;
  bool broke = false, went_down = false;
  keyboard.SetBreakHandler([&] { broke = true; });
  keyboard.SetKeyDownHandler([&] { went_down = true; });
  keyboard.CtrlBreak();
  EXPECT_TRUE(broke);
  EXPECT_TRUE(went_down) << "Ctrl and Break go down like any key";
  EXPECT_EQ(keyboard.Take(), EmptyKeystroke);
}

}  // namespace
}  // namespace pc
