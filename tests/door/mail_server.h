// A real mail system on 127.0.0.1 for the door's mail: an MTA daemon with a
// configuration of its own that delivers every message for example.org into
// a maildir, and a sendmail command (msmtp) that hands it messages. Needs
// root, the MTA (exim4-daemon-light) and msmtp; Unavailable says why not.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace door_test {

class MailServer {
 public:
  // folder: a directory of the test's (reachable by the door's user, who
  // owns the sendmail command's settings).
  MailServer(const std::string& folder, const std::string& door_user);
  ~MailServer();
  MailServer(const MailServer&) = delete;
  MailServer& operator=(const MailServer&) = delete;

  static std::string Unavailable();
  bool Running() const { return daemon_ > 0; }
  // The sendmail command for the door's settings.
  std::string SendmailCommand() const;
  // The messages delivered so far, as the maildir holds them.
  std::vector<std::string> Delivered() const;
  // Waits until count messages are there; whether they came.
  bool WaitForMessages(std::size_t count, int seconds = 30) const;
  std::string Log() const;

 private:
  std::string folder_;
  int port_ = 0;
  pid_t daemon_ = -1;
};

// A delivered message read with Python's email package: each header it has
// decoded ("Subject" with its encoded-words), the text part, the attachment.
struct ReadMessage {
  std::string from, to, subject, date, message_id;
  std::string body;        // the text/plain part's text
  std::string body_type;   // its content type
  std::string attachment;  // the attached file's bytes
  std::string attachment_type, attachment_name;
  std::string error;  // what the reader said when it could not
};
ReadMessage ReadWithPython(const std::string& message_file);

}  // namespace door_test
