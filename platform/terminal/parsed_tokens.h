// What termpaint's input parser made of each token it framed (a key's
// sequence, a character, a reply), kept so that a token seen before is not
// looked up again: the parser finds a token's meaning by scanning its whole
// key table of about 700 sequences, a few microseconds a token, which a
// 1 MB paste or a fuzzer pays for every character. The parser's answer
// depends only on the token's bytes and on whether a paste is open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace pc {

// One event of the parser's, with its text owned: the fields the key decoder reads.
struct ParsedEvent {
  int type = 0;          // TERMPAINT_EV_*
  int modifier = 0;      // of a character or a named key
  std::string text;      // the character, the key's name, the pasted text, the terminal's name
  int mode = 0;          // a mode report's number
  int mode_status = 0;   // and its status
  bool initial = false;  // a paste's start
  bool final = false;    // a paste's end
  // What the event makes for the PC whatever came before it (a character, a
  // named key, a pasted character after a whole one): the same events
  // again, at the time the token comes.
  bool keys_known = false;
  bool pasted = false;  // a pasted character: it also ends a line break
  std::vector<InputEvent> keys;
};

// The parser's events for a token, and what the key decoder asks of them
// every time the token comes, worked out once when they are kept.
struct TokenAnswer {
  // The most keys kept beside the answer's events, where they are read
  // without a look elsewhere in memory.
  static constexpr std::size_t MostKeys = 4;
  // Every event's keys are known, none is a pasted character and they are no
  // more than MostKeys: the answer is these keys alone.
  bool keys_only = false;
  // It is one paste event that opens the paste (kept outside one) or ends it
  // (kept inside one).
  bool changes_paste = false;
  // The parser takes a lone Esc and this token apart (see KeepEscApart).
  bool esc_apart = false;
  std::uint8_t key_count = 0;
  std::array<InputEvent, MostKeys> keys{};
  std::vector<ParsedEvent> events;
};

class ParsedTokens {
 public:
  // Tokens longer than this, a terminal's long replies and strings, are not
  // kept: the store stays within a few megabytes.
  static constexpr std::size_t MaxTokenBytes = 256;
  // Kept answers at most, per paste state, in sets of a few by the token's
  // hash: a new answer takes the place of the one in its set kept longest
  // ago. The store is made once, at the first answer kept, and then reused,
  // so a long run neither grows it nor loses all answers at once.
  static constexpr std::size_t MaxTokens = 4096;

  // The answer kept for the token in the paste state, or null. (Asked for
  // every token: built into the caller.)
  [[gnu::always_inline]] const TokenAnswer* Find(std::string_view token, bool in_paste) const {
    return token.size() == 1 ? FindByte(*token.data(), in_paste) : FindLonger(token, in_paste);
  }
  [[gnu::always_inline]] const TokenAnswer* FindByte(char token, bool in_paste) const {
    const ByteAnswer& answer = byte_answers_[in_paste ? 1 : 0][static_cast<unsigned char>(token)];
    return answer.kept ? &answer.answer : nullptr;
  }
  // Keeps the parser's events for the token (a token too long is not kept).
  void Keep(std::string_view token, bool in_paste, const std::vector<ParsedEvent>& events);

  // A token that starts with two Escs is a lone Esc and the token after it,
  // which the parser takes as one token where its table has the two together
  // (Alt with a key), and otherwise apart: the Esc key, then the token. What
  // is kept for the two together when the parser takes them apart says so.
  void KeepEscApart(std::string_view esc_and_token, bool in_paste);

 private:
  static constexpr std::size_t Ways = 4;  // answers in a set
  static constexpr std::size_t SetCount = MaxTokens / Ways;
  static_assert((SetCount & (SetCount - 1)) == 0, "a hash picks a set with a mask");
  // A kept token starts a cache line: the token, the answer's flags and its
  // first key are read from one.
  struct alignas(64) Kept {
    std::string token;  // empty while the place is free
    TokenAnswer answer;
  };
  struct ByteAnswer {
    bool kept = false;
    TokenAnswer answer;
  };
  struct Set {
    std::array<Kept, Ways> kept;
    std::size_t oldest = 0;  // the one a new answer replaces
  };
  // The hashes of a set's tokens, side by side, and of all sets together:
  // a look-up reads one line of them, and the answer only where one matches.
  using SetHashes = std::array<std::size_t, Ways>;

  const TokenAnswer* FindLonger(std::string_view token, bool in_paste) const;
  // The place of the token in its set, or Ways if it is not kept there.
  static std::size_t WayOf(const Set& set, const SetHashes& hashes, std::size_t hash,
                           std::string_view token);
  static void Fill(TokenAnswer& answer, bool in_paste, const std::vector<ParsedEvent>& events);

  using ByteAnswers = std::array<ByteAnswer, 256>;
  // Outside a paste, inside one.
  std::array<std::vector<Set>, 2> sets_;
  std::array<std::vector<SetHashes>, 2> hashes_;
  std::array<ByteAnswers, 2> byte_answers_;  // tokens of one byte
};

}  // namespace pc
