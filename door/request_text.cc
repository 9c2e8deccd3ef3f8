#include "door/request_text.h"

#include "platform/cp437.h"
#include "requester/request_form.h"

namespace door {
namespace {

std::string Shown(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes)
    pc::AppendUtf8(pc::Cp437ToUnicode(static_cast<std::uint8_t>(byte)), text);
  return text;
}

}  // namespace

std::string RequestAsText(std::string_view request) {
  std::string text;
  while (!request.empty()) {
    const auto end = request.find("\r\n");
    text += Shown(request.substr(0, end));
    text += '\n';
    if (end == std::string_view::npos) break;
    request.remove_prefix(end + 2);
  }
  return text;
}

std::string ShownRequest(std::string_view name, std::string_view time, std::string_view peer,
                         std::string_view request) {
  return "request: " + std::string(name) + "\ntime: " + std::string(time) +
         "\npeer: " + std::string(peer) + "\n\n" + RequestAsText(request);
}

std::string AnswerText(std::string_view request, std::size_t question) {
  for (std::size_t line = 0; line <= question; ++line) {
    const auto end = request.find("\r\n");
    if (line == question) {
      const std::string_view label = requester::Questions.at(question).label;
      const std::string_view row = request.substr(0, end);
      return row.starts_with(label) ? Shown(row.substr(label.size())) : "";
    }
    if (end == std::string_view::npos) return "";
    request.remove_prefix(end + 2);
  }
  return "";
}

}  // namespace door
