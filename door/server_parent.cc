#include "door/server_parent.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace door {
namespace {

// OpenSSH's session process, under its old name and the name newer
// releases give it.
constexpr std::array<std::string_view, 2> SshServerNames = {"sshd", "sshd-session"};

}  // namespace

std::string ParentProgram() {
  const std::string parent = "/proc/" + std::to_string(getppid());
  // The program file where the kernel shows it (the server may hide it from
  // the user it runs as); its name is set by the program file otherwise.
  std::error_code error;
  const auto program = std::filesystem::read_symlink(parent + "/exe", error);
  std::string name;
  if (!error) {
    name = program.filename().string();
  } else {
    std::ifstream comm(parent + "/comm");
    std::getline(comm, name);
  }
  // For the log: printable ASCII only, whatever the process called itself.
  std::erase_if(name, [](char c) { return c < ' ' || c > '~'; });
  return name;
}

bool IsSshServer(const std::string& program) {
  for (const std::string_view name : SshServerNames)
    if (program == name) return true;
  return false;
}

}  // namespace door
