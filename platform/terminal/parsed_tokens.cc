#include "platform/terminal/parsed_tokens.h"

#include <termpaint_event.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace pc {
namespace {

std::size_t HashOf(std::string_view token) {
  return std::hash<std::string_view>{}(token);
}

// Whether a kept token is the one given, eight bytes at a time.
bool SameToken(const std::string& kept, std::string_view token) {
  const std::size_t size = token.size();
  if (kept.size() != size) return false;
  const char* const a = kept.data();
  const char* const b = token.data();
  std::size_t pos = 0;
  for (std::uint64_t word_a, word_b; pos + sizeof word_a <= size; pos += sizeof word_a) {
    std::memcpy(&word_a, a + pos, sizeof word_a);
    std::memcpy(&word_b, b + pos, sizeof word_b);
    if (word_a != word_b) return false;
  }
  for (; pos < size; ++pos) {
    if (a[pos] != b[pos]) return false;
  }
  return true;
}

// An event of no kind the parser makes.
constexpr int EscApart = -1;

}  // namespace

const TokenAnswer* ParsedTokens::FindLonger(std::string_view token, bool in_paste) const {
  const std::vector<Set>& sets = sets_[in_paste ? 1 : 0];
  if (sets.empty() || token.empty()) return nullptr;
  const std::size_t hash = HashOf(token);
  const std::size_t index = hash & (sets.size() - 1);
  const std::size_t way = WayOf(sets[index], hashes_[in_paste ? 1 : 0][index], hash, token);
  return way == Ways ? nullptr : &sets[index].kept[way].answer;
}

std::size_t ParsedTokens::WayOf(const Set& set, const SetHashes& hashes, std::size_t hash,
                                std::string_view token) {
  for (std::size_t way = 0; way < Ways; ++way) {
    if (hashes[way] == hash && SameToken(set.kept[way].token, token)) return way;
  }
  return Ways;
}

void ParsedTokens::Fill(TokenAnswer& answer, bool in_paste,
                        const std::vector<ParsedEvent>& events) {
  answer.events = events;
  answer.key_count = 0;
  answer.keys_only = true;
  for (const ParsedEvent& event : events) {
    if (!event.keys_known || event.pasted ||
        event.keys.size() > TokenAnswer::MostKeys - answer.key_count) {
      answer.keys_only = false;
      break;
    }
    for (const InputEvent& key : event.keys) answer.keys[answer.key_count++] = key;
  }
  if (!answer.keys_only) answer.key_count = 0;
  answer.changes_paste = events.size() == 1 && events[0].type == TERMPAINT_EV_PASTE &&
                         (in_paste ? events[0].final : events[0].initial);
  answer.esc_apart = events.size() == 1 && events[0].type == EscApart;
}

void ParsedTokens::Keep(std::string_view token, bool in_paste,
                        const std::vector<ParsedEvent>& events) {
  if (token.size() == 1) {
    ByteAnswer& answer = byte_answers_[in_paste ? 1 : 0][static_cast<unsigned char>(token[0])];
    answer.kept = true;
    Fill(answer.answer, in_paste, events);
    return;
  }
  if (token.empty() || token.size() > MaxTokenBytes) return;
  std::vector<Set>& sets = sets_[in_paste ? 1 : 0];
  std::vector<SetHashes>& all_hashes = hashes_[in_paste ? 1 : 0];
  if (sets.empty()) {
    sets.resize(SetCount);
    all_hashes.resize(SetCount);
  }
  const std::size_t hash = HashOf(token);
  const std::size_t index = hash & (sets.size() - 1);
  Set& set = sets[index];
  SetHashes& hashes = all_hashes[index];
  std::size_t place = WayOf(set, hashes, hash, token);
  if (place == Ways) {
    place = set.oldest;
    set.oldest = (set.oldest + 1) % Ways;
  }
  hashes[place] = hash;
  set.kept[place].token.assign(token);
  Fill(set.kept[place].answer, in_paste, events);
}

void ParsedTokens::KeepEscApart(std::string_view esc_and_token, bool in_paste) {
  ParsedEvent apart;
  apart.type = EscApart;
  Keep(esc_and_token, in_paste, {apart});
}

}  // namespace pc
