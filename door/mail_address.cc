#include "door/mail_address.h"

namespace door {
namespace {

constexpr std::string_view LocalMarks = "!#$%&'*+/=?^_`{|}~.-";

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsLocalPart(std::string_view local) {
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
      local.front() == '-' || local.find("..") != std::string_view::npos)
    return false;
  for (const char c : local)
    if (!IsLetterOrDigit(c) && LocalMarks.find(c) == std::string_view::npos) return false;
  return true;
}

// Labels of letters, digits and inner hyphens, at least two of them.
bool IsDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > 253 || domain.find('.') == std::string_view::npos)
    return false;
  while (!domain.empty()) {
    const auto dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (const char c : label)
      if (!IsLetterOrDigit(c) && c != '-') return false;
    if (dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
    if (domain.empty()) return false;
  }
  return true;
}

}  // namespace

bool IsMailAddress(std::string_view address) {
  const auto at = address.rfind('@');
  if (at == std::string_view::npos || address.size() > 254) return false;
  return IsLocalPart(address.substr(0, at)) && IsDomain(address.substr(at + 1));
}

}  // namespace door
