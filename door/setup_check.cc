#include "door/setup_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <map>
#include <sstream>
#include <vector>

#include "door/door_log.h"
#include "door/spool.h"

namespace door {
namespace {

// The settings of the user's Match block that the door relies on: no shell
// but the door, no forwarding of any kind, a terminal.
struct SshdRule {
  std::string_view keyword;  // as "sshd -T" prints it
  std::string_view wanted;
  std::string_view meaning;
};
constexpr std::array<SshdRule, 8> SshdRules = {{
    {"permittty", "yes", "a terminal for the caller (PermitTTY yes)"},
    {"disableforwarding", "yes", "no forwarding (DisableForwarding yes)"},
    {"allowtcpforwarding", "no", "no TCP forwarding (AllowTcpForwarding no)"},
    {"allowagentforwarding", "no", "no agent forwarding (AllowAgentForwarding no)"},
    {"allowstreamlocalforwarding", "no", "no socket forwarding (AllowStreamLocalForwarding no)"},
    {"x11forwarding", "no", "no X11 forwarding (X11Forwarding no)"},
    {"permittunnel", "no", "no tunnels (PermitTunnel no)"},
    {"permituserrc", "no", "no ~/.ssh/rc (PermitUserRC no)"},
}};

constexpr const char* DoorSshdConfig = "/etc/ssh/sshd_zolty_config";
constexpr const char* HostSshdConfig = "/etc/ssh/sshd_config";

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Item(bool ok, const std::string& text) {
    out_ << (ok ? "ok       " : "missing  ") << text << "\n";
    all_ok_ = all_ok_ && ok;
  }
  void Note(const std::string& text) { out_ << "note     " << text << "\n"; }
  bool AllOk() const { return all_ok_; }

 private:
  std::ostream& out_;
  bool all_ok_ = true;
};

bool IsUserName(const std::string& name) {
  if (name.empty() || name.size() > 32 || name.front() == '-') return false;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// Runs a program without a shell; its standard output, or nullopt.
std::optional<std::string> Capture(const std::vector<std::string>& words) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  std::vector<char*> argv;
  std::vector<std::string> copy = words;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::nullopt;
  return output;
}

void CheckFolder(Report& report, const std::string& what, const std::string& path,
                 const passwd* user) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    report.Item(false, what + " " + path + ": no such directory");
    return;
  }
  if (user != nullptr && info.st_uid != user->pw_uid) {
    report.Item(false, what + " " + path + ": not owned by " + user->pw_name);
    return;
  }
  if ((info.st_mode & 07) != 0) {
    report.Item(false, what + " " + path + ": others may use it (requests hold e-mail addresses)");
    return;
  }
  report.Item(true, what + " " + path);
}

long Number(const std::string& text) {
  long number = -1;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// The server's limits as the door needs them: room for its callers to log
// in, a bound on one address's logins and on the time of a login and of an
// unused connection, a frozen client let go within a minute, host keys of
// its own.
void CheckSizing(Report& report, std::map<std::string, std::string>& effective,
                 const Settings& settings) {
  const std::string port = effective["port"];
  report.Note("the server's port " + (port.empty() ? std::string("?") : port));
  const std::string startups = effective["maxstartups"];
  report.Item(Number(startups) >= settings.sessions, "MaxStartups " + startups + ": room for " +
                                                         std::to_string(settings.sessions) +
                                                         " callers logging in at once");
  const long per_source = Number(effective["persourcemaxstartups"]);
  report.Item(per_source > 0 && per_source <= 10,
              "PerSourceMaxStartups " + effective["persourcemaxstartups"] +
                  ": one address's logins under way bounded (at most 10)");
  const long grace = Number(effective["logingracetime"]);
  report.Item(grace > 0 && grace <= 30,
              "LoginGraceTime " + effective["logingracetime"] + ": a login within 30 s");
  const long unused = Number(effective["unusedconnectiontimeout"]);
  report.Item(unused > 0 && unused <= 60, "UnusedConnectionTimeout " +
                                              effective["unusedconnectiontimeout"] +
                                              ": a connection without a session let go in 60 s");
  // The server asks a client only when the session has been quiet for the
  // interval, and some servers (OpenSSH 9.2) only at every second quiet
  // interval; it lets go at the ask after the last one allowed unanswered.
  // zolty's screens fall quiet within 10 s of the caller's last key.
  const long interval = Number(effective["clientaliveinterval"]);
  const long count = Number(effective["clientalivecountmax"]);
  const long let_go_s = 2 * interval * (count + 1);
  const bool probes = interval > 0 && count > 0;
  report.Item(probes && let_go_s + 10 <= 60,
              "ClientAliveInterval " + effective["clientaliveinterval"] + ", ClientAliveCountMax " +
                  effective["clientalivecountmax"] + ": a frozen client " +
                  (probes ? "let go within " + std::to_string(let_go_s) + " s" : "never let go"));
  const std::string keys = effective["hostkey"];
  report.Item(!keys.empty() && keys.find("/etc/ssh/ssh_host_") == std::string::npos,
              "host keys of its own (" + keys + ")");
}

void CheckSshd(Report& report, const CheckTarget& target, const passwd* user,
               const Settings& settings) {
  if (geteuid() != 0) {
    report.Note("the server's settings are checked only as root");
    return;
  }
  std::vector<std::string> words = {target.sshd, "-T", "-C",
                                    "user=" + target.user + ",host=localhost,addr=127.0.0.1"};
  // The door's own server where it is installed, else the host's.
  const std::string config = !target.sshd_config.empty()         ? target.sshd_config
                             : access(DoorSshdConfig, F_OK) == 0 ? DoorSshdConfig
                                                                 : HostSshdConfig;
  words.push_back("-f");
  words.push_back(config);
  const auto output = user == nullptr ? std::nullopt : Capture(words);
  if (!output) {
    report.Item(false, "the server's settings: " + target.sshd + " -T -f " + config + " failed");
    return;
  }
  std::map<std::string, std::string> effective;
  std::istringstream lines(*output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string& value = effective[line.substr(0, blank)];
    // Keywords given more than once (host keys) keep every value.
    value += (value.empty() ? "" : " ") + line.substr(blank + 1);
  }
  report.Item(true, "the server's settings: " + target.sshd + " -T -f " + config);
  CheckSizing(report, effective, settings);
  const std::string forced = effective["forcecommand"];
  report.Item(forced.find("zolty-door") != std::string::npos,
              "the door as the only command (ForceCommand zolty-door in a Match User " +
                  target.user + " block)");
  for (const SshdRule& rule : SshdRules)
    report.Item(effective[std::string(rule.keyword)] == rule.wanted, std::string(rule.meaning));
}

// Where the door's lines go when it runs as user: tried as that user.
void CheckLog(Report& report, const Settings& settings, const passwd* user) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (user != nullptr && geteuid() == 0 &&
        (setgid(user->pw_gid) != 0 || initgroups(user->pw_name, user->pw_gid) != 0 ||
         setuid(user->pw_uid) != 0))
      _exit(1);
    const LogPlace place = OpenDoorLog(settings.log, settings.work);
    const std::string said = place.where + "\n" + place.problem;
    [[maybe_unused]] const ssize_t wrote = write(pipe_fds[1], said.data(), said.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string said;
  char buffer[1024];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  const auto line_end = said.find('\n');
  if (line_end == std::string::npos) {
    report.Item(false, "the log: cannot be tried as the door's user");
    return;
  }
  const std::string where = said.substr(0, line_end);
  const std::string problem = said.substr(line_end + 1);
  if (problem.empty())
    report.Item(true, "the log: " + where);
  else
    report.Item(false, "the log: " + problem + "; the lines go to " + where);
}

}  // namespace

CheckResult CheckSetup(const CheckTarget& target, std::ostream& out) {
  Report report(out);
  const SettingsRead read = ReadSettings(target.config_path, !target.config_named);
  if (!read.file_found && target.config_named) {
    report.Item(false, "settings: " + read.error);
    return CheckResult::NoConfig;
  }
  if (!read.error.empty())
    report.Item(false, "settings: " + read.error);
  else if (!read.file_found)
    report.Note("settings: no " + target.config_path + ", the defaults hold");
  else
    report.Item(true, "settings " + target.config_path);
  const Settings& settings = read.settings;

  const std::string zolty = ZoltyPath(settings);
  report.Item(access(zolty.c_str(), X_OK) == 0, "zolty " + zolty);

  const passwd* user = IsUserName(target.user) ? getpwnam(target.user.c_str()) : nullptr;
  report.Item(user != nullptr, "the door's user " + target.user);

  CheckFolder(report, "spool", settings.spool, user);
  for (std::string_view folder : {SpoolTmp, SpoolNew, SpoolDone})
    CheckFolder(report, "spool folder", settings.spool + "/" + std::string(folder), user);
  CheckFolder(report, "sessions' folder", settings.work, user);
  CheckLog(report, settings, user);
  CheckSshd(report, target, user, settings);
  return report.AllOk() ? CheckResult::Ok : CheckResult::Lacking;
}

}  // namespace door
