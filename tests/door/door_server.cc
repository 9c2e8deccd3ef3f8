#include "tests/door/door_server.h"

#include <dirent.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "tests/door/loopback.h"
#include "tests/support/files.h"

namespace door_test {
namespace {

// A zolty built with AddressSanitizer reserves terabytes of address space
// for its shadow memory: no limit of the door's on it can hold that.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* SanitizerSettings = "memory_bytes = 4611686018427387904\n";
#else
constexpr const char* SanitizerSettings = "";
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* Sshd = "/usr/sbin/sshd";

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The command the server forces, for this test's build. The user's shell
// runs it: exec, so that the door's parent is the server, as with the door
// as the login shell.
std::string Forced(const std::string& door, const std::string& config,
                   const std::string& force_command) {
  return "ForceCommand exec " +
         (force_command.empty() ? door + " --config " + config : force_command);
}

// The door's block as shipped for appending to a host's server, for this
// test's user and build.
std::string MatchBlock(const std::string& user, const std::string& door, const std::string& config,
                       const std::string& force_command) {
  std::string block = testing_support::ReadWholeFile(DOOR_SOURCE_DIR "/sshd_match.conf");
  const auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = block.find(from);
    if (at == std::string::npos) throw std::runtime_error("no '" + from + "' in sshd_match.conf");
    block.replace(at, from.size(), to);
  };
  replace("Match User zolty", "Match User " + user);
  replace("ForceCommand /usr/bin/zolty-door", Forced(door, config, force_command));
  return block;
}

// The door's own server as shipped, every setting as it is but where this
// test's server must differ: its port on loopback, its host key, its user,
// its build's door and the test's key for callers.
std::string InstanceConfig(const std::string& user, const std::string& root, int port,
                           const std::string& door, const std::string& config,
                           const std::string& force_command) {
  const std::string shipped = testing_support::ReadWholeFile(DOOR_SOURCE_DIR "/sshd_zolty_config");
  const std::pair<std::string, std::string> changes[] = {
      {"Port ", "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1"},
      {"HostKey ", "HostKey " + root + "/host_key"},
      {"PidFile ", "PidFile none"},
      {"AllowUsers ", "AllowUsers " + user},
      {"Match User zolty",
       "StrictModes no\nAuthorizedKeysFile " + root + "/authorized_keys\nMatch User " + user},
      {"    ForceCommand ", "    " + Forced(door, config, force_command)},
  };
  std::string text;
  std::vector<bool> made(std::size(changes), false);
  std::istringstream lines(shipped);
  for (std::string line; std::getline(lines, line);) {
    bool changed = false;
    for (std::size_t i = 0; i < std::size(changes); ++i) {
      if (!line.starts_with(changes[i].first)) continue;
      // A second host key of the same kind of line: the test has one.
      if (!made[i]) text += changes[i].second + "\n";
      made[i] = changed = true;
    }
    if (!changed) text += line + "\n";
  }
  for (std::size_t i = 0; i < std::size(changes); ++i)
    if (!made[i]) throw std::runtime_error("no '" + changes[i].first + "' in sshd_zolty_config");
  return text;
}

struct ProcessInfo {
  pid_t parent = 0;
  unsigned uid = 0;
};

std::map<pid_t, ProcessInfo> Processes() {
  std::map<pid_t, ProcessInfo> processes;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    std::string line;
    ProcessInfo info;
    while (std::getline(status, line)) {
      if (line.starts_with("PPid:")) info.parent = std::atoi(line.c_str() + 5);
      if (line.starts_with("Uid:")) info.uid = static_cast<unsigned>(std::atol(line.c_str() + 4));
    }
    processes[pid] = info;
  }
  if (proc) closedir(proc);
  return processes;
}

}  // namespace

std::string DoorServer::Unavailable() {
  if (geteuid() != 0) return "the door's tests need root (an SSH server and a user of their own)";
  if (access(Sshd, X_OK) != 0) return "no OpenSSH server (package openssh-server)";
  return "";
}

DoorServer::DoorServer(const DoorSetup& setup) {
  char pattern[] = "/tmp/zolty_door_XXXXXX";
  root_ = mkdtemp(pattern);
  chmod(root_.c_str(), 0755);
  // The programs the door's user runs, where that user can reach them
  // wherever the build tree is (a private home folder, say).
  fs::create_directory(root_ + "/bin");
  chmod((root_ + "/bin").c_str(), 0755);
  for (const auto& [from, to] : {std::pair<const char*, std::string>{DOOR_PATH, Door()},
                                 {ZOLTY_PATH, Zolty()},
                                 {SPOOL_TOOL_PATH, SpoolTool()}}) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
  }
  user_ = "zdoor" + std::to_string(getpid()) + "x" + root_.substr(root_.size() - 6);
  std::transform(user_.begin(), user_.end(), user_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Run("useradd --system --no-create-home --home-dir " + root_ + " --shell " +
      (setup.shell.empty()     ? std::string("/bin/sh")
       : setup.shell == "DOOR" ? Door()
                               : setup.shell) +
      " " + user_);
  // Not locked (sshd refuses a locked account even with a key), yet no
  // password; or, for an open door, the empty one.
  Run("usermod -p '" + std::string(setup.open_door ? "" : "*") + "' " + user_);
  user_id_ = getpwnam(user_.c_str())->pw_uid;
  for (const char* folder : {"/spool", "/work"}) {
    fs::create_directory(root_ + folder);
    Run("chown " + user_ + ": " + root_ + folder);
    chmod((root_ + folder).c_str(), 02770);
  }
  Run("ssh-keygen -q -t ed25519 -N '' -f " + root_ + "/host_key");
  Run("ssh-keygen -q -t ed25519 -N '' -f " + ClientKey());
  fs::copy_file(ClientKey() + ".pub", root_ + "/authorized_keys");
  std::string settings = setup.settings;
  for (auto at = settings.find("ROOT"); at != std::string::npos; at = settings.find("ROOT", at))
    settings.replace(at, 4, root_);
  WriteFile(DoorConfig(), "spool = " + Spool() + "\nwork = " + Work() + "\nzolty = " + Zolty() +
                              "\nlog = " + root_ + "/door.log\n" + SanitizerSettings + settings);
  WriteFile(root_ + "/door.log", "");
  Run("chown " + user_ + ": " + root_ + "/door.log");
  // The privilege-separated part of the server wants its empty directory.
  fs::create_directories("/run/sshd");
  appended_block_ = setup.appended_block;
  settings_in_etc_ = setup.settings_in_etc;
  if (settings_in_etc_) {
    fs::create_directories(root_ + "/etc_upper");
    fs::create_directories(root_ + "/etc_work");
    fs::copy_file(DoorConfig(), root_ + "/etc_upper/zolty-door.conf");
    chmod((root_ + "/etc_upper/zolty-door.conf").c_str(), 0644);
  }
  Start(setup.force_command);
}

void DoorServer::Start(const std::string& force_command) {
  for (int attempt = 0; attempt < 5 && sshd_ < 0; ++attempt) {
    port_ = FreePort();
    // The door's own server as shipped, or a host's server with the block
    // appended, the other way.
    WriteFile(SshdConfig(),
              appended_block_
                  ? "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                        root_ +
                        "/host_key\nPidFile none\nUsePAM no\nStrictModes no\n"
                        "AuthorizedKeysFile " +
                        root_ +
                        "/authorized_keys\nKbdInteractiveAuthentication no\n"
                        "AcceptEnv LANG LC_*\nAllowUsers " +
                        user_ + "\nSubsystem sftp internal-sftp\n" +
                        MatchBlock(user_, Door(), DoorConfig(), force_command)
                  : InstanceConfig(user_, root_, port_, Door(), DoorConfig(), force_command));
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      // The host's /etc with the door's settings over it, for this server alone.
      const std::string overlay =
          "lowerdir=/etc,upperdir=" + root_ + "/etc_upper,workdir=" + root_ + "/etc_work";
      if (settings_in_etc_ && (unshare(CLONE_NEWNS) != 0 ||
                               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               mount("overlay", "/etc", "overlay", 0, overlay.c_str()) != 0))
        _exit(126);
      execl(Sshd, Sshd, "-D", "-f", SshdConfig().c_str(), "-E", (root_ + "/sshd.log").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && !Accepts(port_)) {
      if (waitpid(child, nullptr, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Accepts(port_)) {
      sshd_ = child;
    } else {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
}

DoorServer::~DoorServer() {
  if (sshd_ > 0) StopServer(SIGTERM);
  for (const pid_t pid : UserProcesses()) kill(pid, SIGKILL);
  WaitForNoProcesses(10);
  std::system(("userdel " + user_ + " 2>/dev/null").c_str());
  std::system(("umount " + Spool() + " 2>/dev/null").c_str());
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void DoorServer::StopServer(int signal) {
  if (sshd_ <= 0) return;
  for (const pid_t pid : ServerProcesses()) kill(pid, signal);
  waitpid(sshd_, nullptr, 0);
  sshd_ = -1;
}

std::vector<pid_t> DoorServer::ServerProcesses() const {
  if (sshd_ <= 0) return {};
  const auto processes = Processes();
  std::vector<pid_t> family = {sshd_};
  for (std::size_t i = 0; i < family.size(); ++i)
    for (const auto& [pid, info] : processes)
      if (info.parent == family[i]) family.push_back(pid);
  return family;
}

void DoorServer::PutProgram(const std::string& name, const std::string& text) const {
  fs::create_directories(fs::path(root_ + "/" + name).parent_path());
  chmod(fs::path(root_ + "/" + name).parent_path().c_str(), 0755);
  WriteFile(root_ + "/" + name, text);
  chmod((root_ + "/" + name).c_str(), 0755);
}

std::vector<std::string> DoorServer::Files(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Spool() + "/" + folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DoorServer::Requests() const {
  std::vector<std::string> requests;
  for (const std::string& name : Files("new"))
    if (name.ends_with(".req"))
      requests.push_back(testing_support::ReadWholeFile(Spool() + "/new/" + name));
  return requests;
}

std::vector<std::string> DoorServer::SessionLeftovers() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Work(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".lock")) names.push_back(name);
  }
  return names;
}

std::string DoorServer::DoorLog() const {
  return testing_support::ReadWholeFile(root_ + "/door.log");
}
std::string DoorServer::SshdLog() const {
  return testing_support::ReadWholeFile(root_ + "/sshd.log");
}

bool DoorServer::WaitForLog(const std::string& text, int seconds) const {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (DoorLog().find(text) == std::string::npos) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<pid_t> DoorServer::UserProcesses() const {
  std::vector<pid_t> pids;
  for (const auto& [pid, info] : Processes())
    if (info.uid == user_id_) pids.push_back(pid);
  return pids;
}

bool DoorServer::WaitForNoProcesses(int seconds) const {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (!UserProcesses().empty()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace door_test
