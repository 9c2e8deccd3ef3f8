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
  if (kept.size() != token.size()) return false;
  std::size_t pos = 0;
  for (std::uint64_t a, b; pos + sizeof a <= token.size(); pos += sizeof a) {
    std::memcpy(&a, kept.data() + pos, sizeof a);
    std::memcpy(&b, token.data() + pos, sizeof b);
    if (a != b) return false;
  }
  for (; pos < token.size(); ++pos) {
    if (kept[pos] != token[pos]) return false;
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
  for (const Kept& kept : sets[hash & (sets.size() - 1)].kept) {
    if (kept.hash == hash && SameToken(kept.token, token)) return &kept.answer;
  }
  return nullptr;
}

void ParsedTokens::Fill(TokenAnswer& answer, bool in_paste,
                        const std::vector<ParsedEvent>& events) {
  answer.events = events;
  answer.keys.clear();
  answer.keys_only = true;
  for (const ParsedEvent& event : events) {
    if (!event.keys_known || event.pasted) answer.keys_only = false;
    answer.keys.insert(answer.keys.end(), event.keys.begin(), event.keys.end());
  }
  if (!answer.keys_only) answer.keys.clear();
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
  if (sets.empty()) sets.resize(SetCount);
  const std::size_t hash = HashOf(token);
  Set& set = sets[hash & (sets.size() - 1)];
  Kept* place = nullptr;
  for (Kept& kept : set.kept) {
    if (kept.hash == hash && SameToken(kept.token, token)) place = &kept;
  }
  if (place == nullptr) {
    place = &set.kept[set.oldest];
    set.oldest = (set.oldest + 1) % Ways;
  }
  place->hash = hash;
  place->token.assign(token);
  Fill(place->answer, in_paste, events);
}

void ParsedTokens::KeepEscApart(std::string_view esc_and_token, bool in_paste) {
  ParsedEvent apart;
  apart.type = EscApart;
  Keep(esc_and_token, in_paste, {apart});
}

}  // namespace pc
