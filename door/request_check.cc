#include "door/request_check.h"

#include "requester/request_form.h"

namespace door {
namespace {

constexpr std::size_t LongestRequest() {
  std::size_t bytes = 0;
  for (const requester::Question& question : requester::Questions)
    bytes += question.label.size() + AnswerMaxBytes + 2;
  return bytes;
}
static_assert(LongestRequest() <= RequestMaxBytes);

}  // namespace

bool IsCompleteRequest(std::string_view bytes) {
  for (const requester::Question& question : requester::Questions) {
    if (!bytes.starts_with(question.label)) return false;
    bytes.remove_prefix(question.label.size());
    const auto end = bytes.find("\r\n");
    // An answer never holds a carriage return or a line feed.
    if (end == std::string_view::npos || end > AnswerMaxBytes ||
        bytes.substr(0, end).find_first_of("\r\n") != std::string_view::npos)
      return false;
    bytes.remove_prefix(end + 2);
  }
  return bytes.empty();
}

}  // namespace door
