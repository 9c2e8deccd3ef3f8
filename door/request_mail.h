// A spooled request as one mail message for the artist, handed to the
// system's mail system through the sendmail interface: From the door (or
// the sender set), To the artist, the alias in the subject, the request as
// text in the body and the exact file attached.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "door/settings.h"

namespace door {

struct MailOf {
  std::string from;
  std::string to;
  std::string name;     // the request's name in the spool
  std::string shown;    // the request as the artist reads it, UTF-8 lines
  std::string request;  // the request file's bytes
  std::string host;     // for the message's id
  std::time_t time = 0;
};

// The message, lines ended by line feeds as the sendmail interface takes them.
std::string ComposeMail(const MailOf& mail);

// The subject's text: the alias's characters as UTF-8, control codes left out.
std::string AliasForSubject(std::string_view request);

// A header's text as it may stand after "Name: " (name_size letters): plain
// ASCII that fits a line as it is, any other text as UTF-8 encoded-words on
// folded lines, never a line break of its own.
std::string HeaderText(std::string_view text, std::size_t name_size);

// Hands a message to the sendmail command of the settings (its words, no
// shell); what failed, or "".
std::string SendMail(const Settings& settings, std::string_view message);

// The sender: mail_from, or the door's user.
std::string MailSender(const Settings& settings);

// This host's name, as far as it is a plain one.
std::string HostName();

}  // namespace door
