#include "door/confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>

namespace door {
namespace {

// The rights of the kernel's Landlock by the version that brought them.
constexpr std::uint64_t FsRightsOfVersion1 = (1ULL << 13) - 1;
constexpr std::uint64_t FsRefer = 1ULL << 13;     // version 2
constexpr std::uint64_t FsTruncate = 1ULL << 14;  // version 3
constexpr std::uint64_t NetBindTcp = 1ULL << 0;   // version 4
constexpr std::uint64_t NetConnectTcp = 1ULL << 1;
constexpr std::uint64_t ScopeAbstractSocket = 1ULL << 0;  // version 6
constexpr std::uint64_t ScopeSignal = 1ULL << 1;

constexpr std::uint64_t ReadAndRun =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// The ruleset's attributes as the newest kernels take them; older ones are
// given only the part they know.
struct RulesetAttributes {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;
  std::uint64_t scoped = 0;
};

struct PathBeneath {
  std::uint64_t allowed_access;
  std::int32_t parent_fd;
} __attribute__((packed));

// What zolty may read (and run) besides its own folder: the system's
// programs, libraries, settings, terminal descriptions and locales.
constexpr std::array<const char*, 8> ReadOnly = {"/usr", "/lib",  "/lib64", "/bin",
                                                 "/etc", "/proc", "/sys",   "/sbin"};

long Version() {
  return syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

bool AddRule(int ruleset, const std::string& path, std::uint64_t access) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const PathBeneath rule{access, fd};
  const bool added =
      syscall(__NR_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
  close(fd);
  return added;
}

}  // namespace

Confinement PrepareConfinement(const std::string& directory, const std::string& zolty) {
  Confinement confinement;
  const long version = Version();
  if (version < 1) {
    confinement.summary = "no new privileges and the limits (the kernel has no Landlock)";
    return confinement;
  }
  RulesetAttributes attributes;
  attributes.handled_access_fs =
      FsRightsOfVersion1 | (version >= 2 ? FsRefer : 0) | (version >= 3 ? FsTruncate : 0);
  std::size_t size = sizeof attributes.handled_access_fs;
  if (version >= 4) {
    // No rule for the network: zolty has no use for one.
    attributes.handled_access_net = NetBindTcp | NetConnectTcp;
    size = 2 * sizeof(std::uint64_t);
  }
  if (version >= 6) {
    attributes.scoped = ScopeAbstractSocket | ScopeSignal;
    size = sizeof attributes;
  }
  const int ruleset = static_cast<int>(syscall(__NR_landlock_create_ruleset, &attributes, size, 0));
  if (ruleset < 0) {
    confinement.summary = "no new privileges and the limits (Landlock refused a ruleset)";
    return confinement;
  }
  fcntl(ruleset, F_SETFD, FD_CLOEXEC);
  const std::uint64_t read_and_run = ReadAndRun & attributes.handled_access_fs;
  for (const char* path : ReadOnly) AddRule(ruleset, path, read_and_run);
  // zolty's own folder, wherever it is installed.
  AddRule(ruleset, std::filesystem::path(zolty).parent_path().string(), read_and_run);
  // The terminal and the null device, to read and write.
  AddRule(ruleset, "/dev",
          (read_and_run | LANDLOCK_ACCESS_FS_WRITE_FILE) & attributes.handled_access_fs);
  const bool own = AddRule(ruleset, directory, attributes.handled_access_fs);
  if (!own) {
    close(ruleset);
    confinement.summary = "no new privileges and the limits (no Landlock rule for its folder)";
    return confinement;
  }
  confinement.ruleset_fd = ruleset;
  confinement.summary = "no new privileges, the limits, Landlock " + std::to_string(version) +
                        " (files in its folder only" +
                        (version >= 4 ? std::string(", no network") : "") +
                        (version >= 6 ? std::string(", no signals out") : "") + ")";
  return confinement;
}

bool ConfineSelf(const Confinement& confinement) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (confinement.ruleset_fd < 0) return true;
  return syscall(__NR_landlock_restrict_self, confinement.ruleset_fd, 0) == 0;
}

void CloseConfinement(Confinement& confinement) {
  if (confinement.ruleset_fd >= 0) close(confinement.ruleset_fd);
  confinement.ruleset_fd = -1;
}

}  // namespace door
