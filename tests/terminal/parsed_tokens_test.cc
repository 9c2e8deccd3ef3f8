#include "platform/terminal/parsed_tokens.h"

#include <gtest/gtest.h>
#include <termpaint_event.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// A token whose events are characters with their keys known, one key each.
std::vector<ParsedEvent> Characters(std::size_t count) {
  std::vector<ParsedEvent> events(count);
  for (std::size_t i = 0; i < count; ++i) {
    events[i].type = TERMPAINT_EV_CHAR;
    events[i].text = std::string(1, static_cast<char>('a' + i));
    events[i].keys_known = true;
    events[i].keys = {
        InputEvent{InputEvent::Kind::Key, Keystroke{static_cast<std::uint8_t>('a' + i), 0}, 0, 0}};
  }
  return events;
}

// Up to the most keys the answer holds beside its events, it is those keys
// alone; with one more, it is its events, all of them kept.
TEST(ParsedTokens, AnAnswerIsItsKeysAloneOnlyWhileTheyFitBesideIt) {
  for (const std::size_t count :
       {std::size_t{1}, TokenAnswer::MostKeys, TokenAnswer::MostKeys + 1}) {
    SCOPED_TRACE(count);
    ParsedTokens kept;
    kept.Keep("\x1b[token", false, Characters(count));
    const TokenAnswer* answer = kept.Find("\x1b[token", false);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->events.size(), count);
    const bool fits = count <= TokenAnswer::MostKeys;
    EXPECT_EQ(answer->keys_only, fits);
    ASSERT_EQ(answer->key_count, fits ? count : 0);
    for (std::size_t i = 0; i < answer->key_count; ++i)
      EXPECT_EQ(answer->keys[i].keystroke.character, 'a' + i);
  }
}

}  // namespace
}  // namespace pc
