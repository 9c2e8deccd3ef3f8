#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_map.h"

namespace pc {
namespace {

// Events as text, one per event: "61/1E" for a keystroke, "mod", "break".
// Bytes with Esc shown as "^[", for a case's name.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += c == '\x1b' ? std::string("^[") : std::string(1, c);
  return text;
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  char item[16];
  for (const InputEvent& event : events) {
    if (!text.empty()) text += ' ';
    switch (event.kind) {
      case InputEvent::Kind::Key:
        std::snprintf(item, sizeof item, "%02X/%02X", event.keystroke.character,
                      event.keystroke.scan);
        text += item;
        break;
      case InputEvent::Kind::ModifierDown:
        text += "mod";
        break;
      case InputEvent::Kind::Break:
        text += "break";
        break;
      case InputEvent::Kind::Terminate:
        text += "term";
        break;
    }
  }
  return text;
}

std::string Decode(std::string_view bytes, std::string_view codeset = "UTF-8") {
  KeyDecoder decoder;
  decoder.SetInputCodeset(codeset);
  std::vector<InputEvent> events;
  decoder.Feed(bytes, 0, events);
  decoder.Flush(KeyDecoder::EscTimeoutNs, events);
  return Describe(events);
}

TEST(KeyDecoder, TerminalKeysBecomePcKeystrokes) {
  const struct {
    const char* name;
    std::string bytes;
    const char* keystrokes;
  } rows[] = {
      {"letter", "a", "61/1E"},
      {"capital", "A", "41/1E"},
      {"star", "*", "2A/09"},
      {"Enter", "\r", "0D/1C"},
      {"Backspace (DEL)", "\x7f", "08/0E"},
      {"Backspace (Ctrl-H)", "\x08", "08/0E"},
      {"Tab", "\t", "09/0F"},
      {"Shift-Tab", "\x1b[Z", "00/0F"},
      {"Ctrl-C", "\x03", "03/2E"},
      {"Ctrl-A", "\x01", "01/1E"},
      {"Ctrl-backslash", "\x1c", "1C/2B"},
      {"cursor up", "\x1b[A", "00/48"},
      {"cursor up, SS3", "\x1bOA", "00/48"},
      {"Ctrl-Left", "\x1b[1;5D", "00/73"},
      {"F1, SS3", "\x1bOP", "00/3B"},
      {"F1, Linux console", "\x1b[[A", "00/3B"},
      {"F5", "\x1b[15~", "00/3F"},
      {"Shift-F12", "\x1b[24;2~", "00/88"},
      {"Home", "\x1b[H", "00/47"},
      {"Delete", "\x1b[3~", "00/53"},
      {"Alt-a as Esc prefix",
       "\x1b"
       "a",
       "00/1E"},
      {"e acute", "\xc3\xa9", "82/00"},
      {"pound sign", "\xc2\xa3", "9C/00"},
      {"euro: not on the PC", "\xe2\x82\xac", ""},
      {"invalid UTF-8", "\xff", ""},
      {"a stray continuation byte", "\xa9", ""},
      {"half a character when the wait is over", "\xc3", ""},
      {"half a character, then a letter",
       "\xc3"
       "a",
       "61/1E"},
      {"unknown sequence", "\x1b[99~", ""},
      {"two keys in one read", "ab", "61/1E 62/30"},
      {"Ctrl-Alt-B: Ctrl-Break", "\x1b\x02", "break"},
      {"lone Esc after the wait", "\x1b", "1B/01"},
      // Esc pressed twice (or held) within the wait is two Esc keys; only
      // the kitty protocol says Alt+Esc unmistakably.
      {"Esc Esc", "\x1b\x1b", "1B/01 1B/01"},
      {"Esc Esc Esc", "\x1b\x1b\x1b", "1B/01 1B/01 1B/01"},
      {"Esc, then Alt-a by the Esc prefix",
       "\x1b\x1b"
       "a",
       "1B/01 00/1E"},
      // The kitty keyboard protocol.
      {"kitty Esc", "\x1b[27u", "1B/01"},
      {"kitty Alt-Esc", "\x1b[27;3u", "00/01"},
      {"kitty Enter", "\x1b[13u", "0D/1C"},
      {"kitty letter", "\x1b[97u", "61/1E"},
      {"kitty Shift-a", "\x1b[97:65;2u", "41/1E"},
      {"kitty Shift-1", "\x1b[49:33;2u", "21/02"},
      {"kitty Caps Lock letter", "\x1b[97;65u", "41/1E"},
      {"kitty Ctrl-c", "\x1b[99;5u", "03/2E"},
      {"kitty e acute", "\x1b[233u", "82/00"},
      {"kitty lone Shift", "\x1b[57441u", "mod"},
      {"kitty lone Ctrl", "\x1b[57442;5u", "mod"},
      {"kitty Ctrl-Alt-B", "\x1b[98;7u", "break"},
      {"kitty Ctrl-Pause", "\x1b[57362;5u", "break"},
      {"kitty key release", "\x1b[97;1:3u", ""},
      {"kitty keypad 7, Num Lock on", "\x1b[57406;129u", "37/08"},
      {"kitty keypad 8, Num Lock off", "\x1b[57407u", "00/48"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Decode(row.bytes), row.keystrokes) << row.name;
  }
}

// Each control code a terminal sends for a key, as the PC's keystroke.
TEST(KeyDecoder, EveryControlCodeIsItsOwnKey) {
  const struct {
    const char* name;
    std::string bytes;
    const char* keystrokes;
  } rows[] = {
      {"Ctrl-Space (NUL)", std::string(1, '\0'), "20/39"},
      {"Ctrl-A (a character in the line editor)", "\x01", "01/1E"},
      {"Ctrl-B: word left, never Ctrl-Break", "\x02", "02/30"},
      {"Ctrl-C", "\x03", "03/2E"},
      {"Ctrl-D", "\x04", "04/20"},
      {"Ctrl-E", "\x05", "05/12"},
      {"Ctrl-F: word right", "\x06", "06/21"},
      {"Ctrl-G", "\x07", "07/22"},
      {"Backspace as Ctrl-H", "\x08", "08/0E"},
      {"Tab", "\x09", "09/0F"},
      {"Ctrl-J (line feed)", "\x0a", "0A/24"},
      {"Ctrl-K", "\x0b", "0B/25"},
      {"Ctrl-L", "\x0c", "0C/26"},
      {"Enter", "\x0d", "0D/1C"},
      {"Ctrl-N", "\x0e", "0E/31"},
      {"Ctrl-O", "\x0f", "0F/18"},
      {"Ctrl-P", "\x10", "10/19"},
      {"Ctrl-Q", "\x11", "11/10"},
      {"Ctrl-R", "\x12", "12/13"},
      {"Ctrl-S", "\x13", "13/1F"},
      {"Ctrl-T: delete word", "\x14", "14/14"},
      {"Ctrl-U", "\x15", "15/16"},
      {"Ctrl-V", "\x16", "16/2F"},
      {"Ctrl-W", "\x17", "17/11"},
      {"Ctrl-X", "\x18", "18/2D"},
      {"Ctrl-Y", "\x19", "19/15"},
      {"Ctrl-Z", "\x1a", "1A/2C"},
      {"Esc", "\x1b", "1B/01"},
      {"Ctrl-backslash", "\x1c", "1C/2B"},
      {"Ctrl-]", "\x1d", "1D/1B"},
      {"Ctrl-^ (Ctrl-6)", "\x1e", "1E/07"},
      {"Ctrl-_ (Ctrl-minus)", "\x1f", "1F/0C"},
      {"Backspace (DEL)", "\x7f", "08/0E"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Decode(row.bytes), row.keystrokes) << row.name;
  }
}

// A meta key that sets the eighth bit makes Alt: xterm sends Ctrl+Alt+B as
// U+0082 (C2 82 in UTF-8), or as the byte 82h in a locale that is not UTF-8.
TEST(KeyDecoder, EighthBitControlsAndBytesAreAlt) {
  const struct {
    const char* name;
    const char* codeset;
    std::string bytes;
    const char* keystrokes;
  } rows[] = {
      {"U+0082: Ctrl+Alt+B, Ctrl-Break", "UTF-8", "\xc2\x82", "break"},
      {"U+0081: Ctrl+Alt+A", "UTF-8", "\xc2\x81", "00/1E"},
      {"U+0089: Alt+Tab", "UTF-8", "\xc2\x89", "00/A5"},
      {"U+0088: Alt+Backspace", "UTF-8", "\xc2\x88", "00/0E"},
      {"U+008D: Alt+Enter", "UTF-8", "\xc2\x8d", "00/1C"},
      {"U+009B: Alt+Esc", "UTF-8", "\xc2\x9b", "00/01"},
      {"U+0082 between keys", "UTF-8",
       "a\xc2\x82"
       "b",
       "61/1E break 62/30"},
      {"byte 82h alone in UTF-8 (the Linux console's meta key)", "UTF-8", "\x82", "break"},
      {"e acute, then U+0082", "UTF-8", "\xc3\xa9\xc2\x82", "82/00 break"},
      {"e acute, then byte 82h", "UTF-8", "\xc3\xa9\x82", "82/00 break"},
      {"byte 82h between letters", "UTF-8",
       "a\x82"
       "bc",
       "61/1E break 62/30 63/2E"},
      {"byte 82h in the C locale: Ctrl-Break", "ANSI_X3.4-1968", "\x82", "break"},
      {"byte E1h in the C locale: Alt+a", "ANSI_X3.4-1968", "\xe1", "00/1E"},
      {"byte 82h in ISO-8859-1: Ctrl-Break", "ISO-8859-1", "\x82", "break"},
      {"byte E9h in ISO-8859-1: e acute", "ISO-8859-1", "\xe9", "82/00"},
      {"letters around E9h in ISO-8859-1", "ISO-8859-1",
       "a\xe9"
       "b",
       "61/1E 82/00 62/30"},
      {"byte A3h in ISO-8859-1: pound sign", "ISO-8859-1", "\xa3", "9C/00"},
      {"escape sequences untouched", "ISO-8859-1", "\x1b[A\x02", "00/48 02/30"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Decode(row.bytes, row.codeset), row.keystrokes) << row.name;
  }
  // The two bytes of U+0082 in two reads.
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\xc2", 0, events);
  decoder.Feed("\x82", 1, events);
  EXPECT_EQ(Describe(events), "break");
}

TEST(KeyDecoder, ALoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 1000, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(decoder.FlushDeadlineNs(), 1000 + KeyDecoder::EscTimeoutNs);
  EXPECT_LE(KeyDecoder::EscTimeoutNs, 50'000'000);
  decoder.Flush(decoder.FlushDeadlineNs(), events);
  EXPECT_EQ(Describe(events), "1B/01");
  EXPECT_EQ(decoder.FlushDeadlineNs(), NoDeadline);
  events.clear();
  decoder.Feed("x", 2000, events);
  EXPECT_EQ(Describe(events), "78/2D");
}

// What the wait's end sends the parser to finish the held bytes never
// comes out as keys, whatever was held.
TEST(KeyDecoder, TheEndOfTheEscWaitMakesNoKeysOfItsOwn) {
  const struct {
    std::string_view held, keys;
  } cases[] = {
      {"\x1b", "1B/01"},     // the Esc key
      {"\x1bP", "00/19"},    // Alt+P
      {"\x1bPabc\x1b", ""},  // a terminal's string, broken off at its end
      {"\x1b]0;title\x1b", ""},
      {"\x1b[1;", ""},  // a sequence broken off
      // An SS3 key broken off by a C1 control (as a byte, and in UTF-8):
      // still held after the answer, so dropped, and the next key is a key.
      {"\x1bO\x90", ""},
      {"\x1bO\xc2\x90", ""},
      // The other strings, broken off; their introducers alone are Alt keys.
      {"\x1b_apc", ""},
      {"\x1b^pm", ""},
      {"\x1bXsos", ""},
      {"\x1b_", "00/82"},
      {"\x1b^", "00/7D"},
      {"\x1bX", "00/2D"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c.held, 0, events);
    EXPECT_TRUE(events.empty()) << Printable(c.held);
    EXPECT_EQ(decoder.FlushDeadlineNs(), KeyDecoder::EscTimeoutNs) << Printable(c.held);
    decoder.Flush(KeyDecoder::EscTimeoutNs, events);
    EXPECT_EQ(Describe(events), c.keys) << Printable(c.held);
    EXPECT_EQ(decoder.FlushDeadlineNs(), NoDeadline);
    events.clear();
    decoder.Feed("x", 2 * KeyDecoder::EscTimeoutNs, events);
    EXPECT_EQ(Describe(events), "78/2D") << "after " << Printable(c.held);
  }
}

// What a terminal sends in a string (its title, its reports, a program's
// own data: OSC, DCS, APC, PM, SOS, each up to its ST or BEL) is no key,
// typed where an answer is read or not.
TEST(KeyDecoder, TerminalStringsAreSwallowedWhole) {
  const struct {
    const char* name;
    std::string bytes;
    const char* keystrokes;
  } rows[] = {
      {"OSC, DCS and APC after a letter", "o\x1b]0;t\x1b\\\x1bPabc\x1b\\\x1b_apc\x1b\\", "6F/18"},
      {"APC ended by BEL",
       "\x1b_x\x07"
       "b",
       "62/30"},
      {"PM",
       "\x1b^pm\x1b\\"
       "b",
       "62/30"},
      {"PM ended by BEL",
       "\x1b^pm\x07"
       "b",
       "62/30"},
      {"SOS",
       "a\x1bXsos\x1b\\"
       "b",
       "61/1E 62/30"},
      {"SOS ended by the C1 ST",
       "\x1bXsos\xc2\x9c"
       "b",
       "62/30"},
      {"SOS holding Esc and letters",
       "\x1bXa\x1b"
       "b\x1b\\"
       "c",
       "63/2E"},
      {"a key's sequence ends a string broken off", "\x1b^ab\x1b[A", "00/48"},
      {"PM inside a paste",
       "\x1b[200~a\x1b^pm\x1b\\"
       "b\x1b[201~",
       "61/1E 62/30"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Decode(row.bytes), row.keystrokes) << row.name;
  }
}

TEST(KeyDecoder, SequencesSplitAnywhereDecodeWhole) {
  const std::string bytes = "\x1b[1;5D\xc3\xa9\x1bOP\x1b[200~hi\x1b[201~";
  for (std::size_t split = 1; split < bytes.size(); ++split) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(std::string_view(bytes).substr(0, split), 0, events);
    decoder.Feed(std::string_view(bytes).substr(split), 1, events);
    EXPECT_EQ(Describe(events), "00/73 82/00 00/3B 68/23 69/17") << "split at " << split;
  }
}

// Bytes 80h-9Fh that continue a UTF-8 character begun in an earlier read
// are the character's, not Alt with a control: every split into three
// reads decodes as the bytes do whole.
TEST(KeyDecoder, CharactersSplitAnywhereDecodeWhole) {
  const std::string rows[] = {
      "\xe2\x94\x82",               // U+2502, the box drawing's vertical line
      "a\xc3\xa9\xe2\x96\x91\x9b",  // a, e acute, light shade, then a lone 9Bh
      "\xe2\xa0\x80\xc2\x82",       // U+2800 (no PC key), then U+0082
      "\xf0\xa0\x80\x80\xf0\x9f\x98\x80"
      "b",  // four-byte characters, then b
  };
  for (const std::string& bytes : rows) {
    const std::string whole = Decode(bytes);
    for (std::size_t first = 1; first < bytes.size(); ++first) {
      for (std::size_t second = first; second < bytes.size(); ++second) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        decoder.Feed(bytes.substr(0, first), 0, events);
        decoder.Feed(bytes.substr(first, second - first), 0, events);
        decoder.Feed(bytes.substr(second), 0, events);
        decoder.Flush(KeyDecoder::EscTimeoutNs, events);
        EXPECT_EQ(Describe(events), whole) << "split at " << first << " and " << second;
      }
    }
  }
  EXPECT_EQ(Decode("\xe2\x94\x82"), "B3/00");
  EXPECT_EQ(Decode(rows[1]), "61/1E 82/00 B0/00 00/01");
}

TEST(KeyDecoder, PastedTextArrivesWholeAndInOrder) {
  EXPECT_EQ(Decode("\x1b[200~ab\r\nc\xc3\xa9\td\nx\x1b"
                   "b\x1b[201~"),
            "61/1E 62/30 0D/1C 63/2E 82/00 09/0F 64/20 0D/1C 78/2D");
  std::string long_paste = "\x1b[200~";
  for (int i = 0; i < 5000; ++i) long_paste += static_cast<char>('a' + i % 26);
  long_paste += "\x1b[201~";
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(long_paste, 0, events);
  ASSERT_EQ(events.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(events[i].keystroke.character, 'a' + i % 26) << "pasted character " << i;
  }
}

TEST(KeyDecoder, RepliesToTheStartQueriesAreNoKeys) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b[?2026;2$y\x1b[?0u\x1bP>|XTerm(379)\x1b\\", 0, events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.Replies().synchronized_update);
  EXPECT_TRUE(decoder.Replies().kitty_keyboard);
  EXPECT_EQ(decoder.Replies().version, "XTerm(379)");
  KeyDecoder unknown_mode;
  unknown_mode.Feed("\x1b[?2026;0$y", 0, events);
  EXPECT_FALSE(unknown_mode.Replies().synchronized_update);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace pc
