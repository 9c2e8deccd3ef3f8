#include "door/request_mail.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <vector>

#include "door/request_text.h"
#include "platform/cp437.h"
#include "requester/request_form.h"

namespace door {
namespace {

using Clock = std::chrono::steady_clock;

// How long the mail system may take to take a message.
constexpr auto SendTime = std::chrono::seconds(60);
// Raw bytes per encoded-word: 60 base64 characters, within a header line.
constexpr std::size_t EncodedWordBytes = 42;

constexpr std::string_view Base64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += Base64Digits[group >> 18 & 63];
    out += Base64Digits[group >> 12 & 63];
    out += i + 1 < bytes.size() ? Base64Digits[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? Base64Digits[group & 63] : '=';
  }
  return out;
}

// Base64 in lines of 76 characters, each ended by a line feed.
std::string Base64Lines(std::string_view bytes) {
  const std::string all = Base64(bytes);
  std::string out;
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\n";
  return out;
}

bool IsPlainAscii(std::string_view text) {
  for (const char c : text)
    if (c < ' ' || c > '~') return false;
  return text.find("=?") == std::string_view::npos;
}

// The length of the whole UTF-8 characters at the start of text within max bytes.
std::size_t WholeCharacters(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  std::size_t end = max;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string RfcDate(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[utc.tm_wday],
                utc.tm_mday, Months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

}  // namespace

std::string AliasForSubject(std::string_view request) {
  const std::string_view label = requester::Questions[0].label;
  if (!request.starts_with(label)) return "";
  const std::string_view answer = request.substr(label.size(), request.find("\r\n") - label.size());
  std::string text;
  for (const char byte : answer) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x20 || code == 0x7f) continue;
    pc::AppendUtf8(pc::Cp437ToUnicode(code), text);
  }
  return text;
}

std::string HeaderText(std::string_view text, std::size_t name_size) {
  // "Name: " and the text on one line of a mail's usual length.
  if (IsPlainAscii(text) && name_size + 2 + text.size() <= 78) return std::string(text);
  // Encoded-words, each on a line of its own after the first.
  std::string out;
  while (!text.empty()) {
    const std::size_t take = WholeCharacters(text, EncodedWordBytes);
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(0, take)) + "?=";
    text.remove_prefix(take);
  }
  return out;
}

std::string ComposeMail(const MailOf& mail) {
  const std::string boundary = "=-request-" + mail.name;
  const std::string subject = "ascii request from " + AliasForSubject(mail.request);
  std::string message;
  message += "From: " + mail.from + "\n";
  message += "To: " + mail.to + "\n";
  message += "Subject: " + HeaderText(subject, 7) + "\n";
  message += "Date: " + RfcDate(mail.time) + "\n";
  message += "Message-ID: <" + mail.name + "@" + mail.host + ">\n";
  message += "MIME-Version: 1.0\n";
  message += "Content-Type: multipart/mixed;\n boundary=\"" + boundary + "\"\n\n";
  message += "--" + boundary + "\n";
  message += "Content-Type: text/plain; charset=UTF-8\n";
  message += "Content-Transfer-Encoding: base64\n\n";
  message += Base64Lines(mail.shown);
  message += "--" + boundary + "\n";
  message += "Content-Type: application/octet-stream; name=\"" +
             std::string(requester::RequestFileName) + "\"\n";
  message += "Content-Disposition: attachment; filename=\"" +
             std::string(requester::RequestFileName) + "\"\n";
  message += "Content-Transfer-Encoding: base64\n\n";
  message += Base64Lines(mail.request);
  message += "--" + boundary + "--\n";
  return message;
}

std::string MailSender(const Settings& settings) {
  if (!settings.mail_from.empty()) return settings.mail_from;
  const passwd* user = getpwuid(geteuid());
  return user != nullptr ? user->pw_name : "zolty";
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "zolty-door.invalid";
  std::string host = name;
  for (const char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.'))
      return "zolty-door.invalid";
  return host.empty() ? "zolty-door.invalid" : host;
}

std::string SendMail(const Settings& settings, std::string_view message) {
  std::vector<std::string> words;
  std::istringstream split(settings.sendmail);
  for (std::string word; split >> word;) words.push_back(word);
  if (words.empty()) return "no sendmail command";
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string path_entry = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* envp[] = {path_entry.data(), nullptr};

  int to_mailer[2];
  if (pipe2(to_mailer, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = fork();
  if (child == 0) {
    // Away from the caller's terminal: its hangup is not the mail's, and
    // nothing the mail system says reaches the caller.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(to_mailer[0], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close_range(3, ~0U, 0);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  close(to_mailer[0]);
  if (child < 0) {
    close(to_mailer[1]);
    return std::string("fork: ") + std::strerror(errno);
  }
  const auto until = Clock::now() + SendTime;
  const auto old_pipe = signal(SIGPIPE, SIG_IGN);
  std::string_view rest = message;
  bool cut = false;
  while (!rest.empty()) {
    const ssize_t wrote = write(to_mailer[1], rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      cut = true;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  close(to_mailer[1]);
  signal(SIGPIPE, old_pipe);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return words[0] + " took longer than " + std::to_string(SendTime.count()) + " s";
    }
    usleep(10000);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return words[0] + " could not be run";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return words[0] + " failed (" +
           (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status))) +
           ")";
  if (cut) return words[0] + " did not take the whole message";
  return "";
}

}  // namespace door
