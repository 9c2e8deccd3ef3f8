// The door's parsers of outside text under arbitrary bytes: the settings
// file, the request check and its text for the artist, the caller's address
// from the server, the spool's names, mail addresses and the subject line.
// The first byte picks the parser; each checks what its callers rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_environment.h"
#include "door/mail_address.h"
#include "door/request_check.h"
#include "door/request_mail.h"
#include "door/request_text.h"
#include "door/settings.h"
#include "door/spool.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

bool HasControl(std::string_view text, std::string_view allowed = "") {
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7f) &&
        allowed.find(c) == std::string_view::npos)
      return true;
  return false;
}

void Settings(const std::string& text) {
  const door::SettingsRead read = door::ParseSettings(text, "f");
  if (!read.error.empty()) {
    Require(read.error.starts_with("f line "));
    return;
  }
  const door::Settings& settings = read.settings;
  Require(settings.spool.starts_with('/') && settings.work.starts_with('/'));
  Require(settings.sessions >= 1 && settings.places_per_address >= 1 && settings.idle_s >= 1);
  Require(settings.mail_to.empty() || door::IsMailAddress(settings.mail_to));
  Require(settings.sendmail.starts_with('/') && !HasControl(settings.sendmail));
  Require(!HasControl(settings.lang) && settings.lang.find('=') == std::string::npos);
  Require(door::ProcessLimit(settings) >= 1);
}

void Request(const std::string& bytes) {
  const bool complete = door::IsCompleteRequest(bytes);
  Require(!complete || bytes.size() <= door::RequestMaxBytes);
  // Whatever a caller typed, the artist's terminal gets no control code.
  const std::string text = door::RequestAsText(bytes);
  Require(!HasControl(text, "\n"));
  Require(!HasControl(door::AnswerText(bytes, 0)));
  const std::string subject =
      door::HeaderText("ascii request from " + door::AliasForSubject(bytes), 7);
  Require(!HasControl(subject, "\n"));
  for (std::size_t at = 0, line = 0; at <= subject.size(); ++at) {
    if (at < subject.size() && subject[at] != '\n') continue;
    Require(at - line + 9 <= 78 || subject.find('\n') == std::string::npos);
    Require(at == subject.size() || (at + 1 < subject.size() && subject[at + 1] == ' '));
    line = at + 1;
  }
}

void Peer(const std::string& text) {
  const auto split = text.find('\0');
  const std::string connection = text.substr(0, split);
  const std::string client = split == std::string::npos ? "" : text.substr(split + 1);
  const std::string peer = door::CallerPeer(connection.c_str(), client.c_str());
  Require(!HasControl(peer) && peer.find('/') == std::string::npos);
  Require(peer == "unknown" || peer.find(" port ") != std::string::npos);
  const std::string address = door::CallerAddress(peer);
  Require(address.find(' ') == std::string::npos && !address.empty());
}

void Names(const std::string& text) {
  if (door::IsRequestName(text)) {
    Require(text.size() == 32 && text.find('/') == std::string::npos && !HasControl(text));
    Require(text.find("..") == std::string::npos);
  }
  if (door::IsMailAddress(text)) {
    Require(!HasControl(text) && text.find(' ') == std::string::npos);
    Require(!text.starts_with('-') && text.find('"') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      Settings(text);
      break;
    case 1:
      Request(text);
      break;
    case 2:
      Peer(text);
      break;
    default:
      Names(text);
  }
  return 0;
}
