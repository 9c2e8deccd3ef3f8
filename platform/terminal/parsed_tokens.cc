#include "platform/terminal/parsed_tokens.h"

namespace pc {

const std::vector<ParsedEvent>* ParsedTokens::FindLonger(std::string_view token,
                                                         bool in_paste) const {
  const Answers& answers = answers_[in_paste ? 1 : 0];
  const auto found = answers.find(token);
  return found == answers.end() ? nullptr : &found->second;
}

void ParsedTokens::Keep(std::string_view token, bool in_paste,
                        const std::vector<ParsedEvent>& events) {
  if (token.size() == 1) {
    byte_answers_[in_paste ? 1 : 0][static_cast<unsigned char>(token[0])] = events;
    return;
  }
  if (token.size() > MaxTokenBytes) return;
  Answers& answers = answers_[in_paste ? 1 : 0];
  if (answers.size() >= MaxTokens) answers.clear();
  answers.emplace(token, events);
}

}  // namespace pc
