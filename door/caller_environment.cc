#include "door/caller_environment.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace door {
namespace {

// "1.2.3.4 port 22" from an address and a port, if both are well formed.
std::string AddressAndPort(const std::string& address, const std::string& port) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) != 1 &&
      inet_pton(AF_INET6, address.c_str(), bytes) != 1)
    return "";
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
    return "";
  return address + " port " + port;
}

std::string FromFirstTwoWords(const char* value) {
  if (value == nullptr) return "";
  std::istringstream words(value);
  std::string address, port;
  words >> address >> port;
  return AddressAndPort(address, port);
}

// A value of letters, digits and a few marks, as terminal names and locale
// names are; anything else is dropped.
bool IsPlainName(std::string_view value) {
  if (value.empty() || value.size() > 64) return false;
  for (const char c : value)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_' || c == '.' || c == '+' || c == '@'))
      return false;
  return value.front() != '.' && value.front() != '-';
}

constexpr std::array<const char*, 5> PassedOn = {"TERM", "COLORTERM", "LANG", "LC_ALL", "LC_CTYPE"};

}  // namespace

std::string CallerPeer(const char* ssh_connection, const char* ssh_client) {
  std::string peer = FromFirstTwoWords(ssh_connection);
  if (peer.empty()) peer = FromFirstTwoWords(ssh_client);
  return peer.empty() ? "unknown" : peer;
}

std::string CallerAddress(const std::string& peer) {
  return peer.substr(0, peer.find(' '));
}

std::vector<std::string> ZoltyEnvironment(const std::string& directory, const std::string& lang,
                                          const std::string& mail_to) {
  std::vector<std::string> environment = {
      "HOME=" + directory,
      "PATH=/usr/bin:/bin",
      // The server's sound card is not the caller's: with no sound device
      // known to ALSA, bells go to the caller's terminal.
      "ALSA_CONFIG_PATH=/dev/null",
  };
  for (const char* name : PassedOn) {
    const char* value = std::getenv(name);
    if (value != nullptr && IsPlainName(value))
      environment.push_back(std::string(name) + "=" + value);
  }
  // Nearly every terminal today is UTF-8.
  if (std::find_if(environment.begin(), environment.end(), [](const std::string& entry) {
        return entry.starts_with("LANG=");
      }) == environment.end())
    environment.push_back("LANG=" + lang);
  if (!mail_to.empty()) environment.push_back("ZOLTY_REQUEST_MAIL=" + mail_to);
  return environment;
}

}  // namespace door
