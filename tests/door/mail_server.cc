#include "tests/door/mail_server.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/door/loopback.h"
#include "tests/support/files.h"

namespace door_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* Mta = "/usr/sbin/exim4";
constexpr const char* Sendmail = "/usr/bin/msmtp";
constexpr const char* MtaUser = "Debian-exim";

void Own(const std::string& path, const passwd* user) {
  if (user == nullptr) return;
  [[maybe_unused]] const int ignored = chown(path.c_str(), user->pw_uid, user->pw_gid);
}

// Reads a message file and prints what the test compares, one field a line
// as hex, so that any byte survives.
constexpr const char* Reader = R"(import sys, email, email.policy
def out(name, data):
    if isinstance(data, str): data = data.encode('utf-8')
    print(name, data.hex())
try:
    with open(sys.argv[1], 'rb') as f:
        m = email.message_from_binary_file(f, policy=email.policy.default)
    for h in ('From', 'To', 'Subject', 'Date', 'Message-ID'):
        out(h, str(m[h] or ''))
    body = m.get_body(preferencelist=('plain',))
    out('body', body.get_content())
    out('body_type', body.get_content_type() + '; charset=' + str(body.get_content_charset()))
    for part in m.iter_attachments():
        out('attachment', part.get_content())
        out('attachment_type', part.get_content_type())
        out('attachment_name', part.get_filename() or '')
except Exception as e:
    out('error', repr(e))
)";

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

std::string MailServer::Unavailable() {
  if (geteuid() != 0) return "the mail test needs root";
  if (access(Mta, X_OK) != 0) return "no MTA (package exim4-daemon-light)";
  if (access(Sendmail, X_OK) != 0) return "no msmtp (package msmtp)";
  if (getpwnam(MtaUser) == nullptr) return std::string("no user ") + MtaUser;
  return "";
}

MailServer::MailServer(const std::string& folder, const std::string& door_user) : folder_(folder) {
  const passwd* mta = getpwnam(MtaUser);
  for (const char* part : {"", "/spool", "/maildir", "/log"}) {
    fs::create_directories(folder_ + part);
    chmod((folder_ + part).c_str(), 0755);
    if (*part != 0) Own(folder_ + part, mta);
  }
  for (int attempt = 0; attempt < 5 && daemon_ < 0; ++attempt) {
    port_ = FreePort();
    std::ofstream(folder_ + "/mta.conf")
        << "primary_hostname = door.test\nqualify_domain = door.test\n"
           "domainlist local_domains = example.org\n"
           "daemon_smtp_ports = "
        << port_ << "\nlocal_interfaces = 127.0.0.1\nspool_directory = " << folder_
        << "/spool\nlog_file_path = " << folder_
        << "/log/%slog\nhost_lookup =\nrfc1413_hosts =\ntls_advertise_hosts =\n"
           "keep_environment =\nacl_smtp_rcpt = check_recipient\n"
           "begin acl\ncheck_recipient:\n  accept domains = +local_domains\n"
           "  deny message = relay not permitted\n"
           "begin routers\nto_maildir:\n  driver = accept\n  domains = +local_domains\n"
           "  transport = maildir\n"
           "begin transports\nmaildir:\n  driver = appendfile\n  directory = "
        << folder_ << "/maildir\n  maildir_format\n  user = " << MtaUser
        << "\n  group = " << MtaUser << "\n";
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      execl(Mta, Mta, "-C", (folder_ + "/mta.conf").c_str(), "-bdf", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && !Accepts(port_)) {
      if (waitpid(child, nullptr, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Accepts(port_)) {
      daemon_ = child;
    } else {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  // The sendmail command's settings, the door's user's own.
  const std::string settings = folder_ + "/msmtprc";
  std::ofstream(settings) << "account default\nhost 127.0.0.1\nport " << port_
                          << "\nfrom door@door.test\nauth off\ntls off\n";
  chmod(settings.c_str(), 0600);
  Own(settings, getpwnam(door_user.c_str()));
}

MailServer::~MailServer() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
}

std::string MailServer::SendmailCommand() const {
  return std::string(Sendmail) + " -C " + folder_ + "/msmtprc -i -t";
}

std::vector<std::string> MailServer::Delivered() const {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_ + "/maildir/new", error))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool MailServer::WaitForMessages(std::size_t count, int seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Delivered().size() < count) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string MailServer::Log() const {
  return testing_support::ReadWholeFile(folder_ + "/log/mainlog");
}

ReadMessage ReadWithPython(const std::string& message_file) {
  const std::string script = message_file + ".reader.py";
  std::ofstream(script) << Reader;
  ReadMessage read;
  FILE* pipe = popen(("python3 " + script + " " + message_file + " 2>&1").c_str(), "r");
  std::string all;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    all.append(buffer, got);
  pclose(pipe);
  std::remove(script.c_str());
  const std::pair<const char*, std::string ReadMessage::*> fields[] = {
      {"From", &ReadMessage::from},
      {"To", &ReadMessage::to},
      {"Subject", &ReadMessage::subject},
      {"Date", &ReadMessage::date},
      {"Message-ID", &ReadMessage::message_id},
      {"body", &ReadMessage::body},
      {"body_type", &ReadMessage::body_type},
      {"attachment", &ReadMessage::attachment},
      {"attachment_type", &ReadMessage::attachment_type},
      {"attachment_name", &ReadMessage::attachment_name},
      {"error", &ReadMessage::error},
  };
  std::size_t start = 0;
  bool understood = false;
  while (start < all.size()) {
    const auto end = all.find('\n', start);
    const std::string line = all.substr(start, end - start);
    start = end == std::string::npos ? all.size() : end + 1;
    const auto blank = line.find(' ');
    for (const auto& [name, member] : fields)
      if (line.substr(0, blank) == name) {
        read.*member = FromHex(blank == std::string::npos ? "" : line.substr(blank + 1));
        understood = true;
      }
  }
  if (!understood) read.error = "python3: " + all;
  return read;
}

}  // namespace door_test
