#include "tests/support/existing_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "tests/support/files.h"

namespace testing_support {
namespace {

constexpr char OldContents[] = "old contents";
constexpr char LinkTarget[] = "target.txt";
constexpr char MissingTarget[] = "missing.txt";

std::string In(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

void MakeOldFile(const std::string& path, mode_t mode) {
  std::ofstream(path, std::ios::binary) << OldContents;
  chmod(path.c_str(), mode);
}

void ReadOnlyFile(const std::string& directory, const std::string& name) {
  MakeOldFile(In(directory, name), 0444);
}
void Directory(const std::string& directory, const std::string& name) {
  mkdir(In(directory, name).c_str(), 0755);
}
void Fifo(const std::string& directory, const std::string& name) {
  mkfifo(In(directory, name).c_str(), 0666);
}
void LinkToFile(const std::string& directory, const std::string& name) {
  MakeOldFile(In(directory, LinkTarget), 0644);
  symlink(LinkTarget, In(directory, name).c_str());
}
void DanglingLink(const std::string& directory, const std::string& name) {
  symlink(MissingTarget, In(directory, name).c_str());
}
void PrivateFile(const std::string& directory, const std::string& name) {
  MakeOldFile(In(directory, name), 0640);
}

void Nothing(int) {}

}  // namespace

const std::vector<ExistingName>& ExistingNames() {
  static const std::vector<ExistingName> names = {
      {"a read-only file", ReadOnlyFile, true},
      {"a directory", Directory, true},
      {"a FIFO", Fifo, true},
      {"a link to a file", LinkToFile, false},
      {"a dangling link", DanglingLink, false},
      {"a file of mode 0640", PrivateFile, false},
  };
  return names;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> entries;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") entries.push_back(entry_name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string ContentsBeside(const std::string& directory, const std::string& name) {
  for (const std::string& entry : DirectoryEntries(directory)) {
    if (entry != name) return ReadWholeFile(In(directory, entry));
  }
  return "";
}

std::string ExistingNameProblem(const ExistingName& existing, const std::string& directory,
                                const std::string& name, const std::string& new_contents) {
  struct stat info {};
  if (lstat(In(directory, name).c_str(), &info) != 0) return "the name is gone";
  std::vector<std::string> expected = {name};
  if (existing.make == LinkToFile) {
    expected.push_back(LinkTarget);
    if (ReadWholeFile(In(directory, LinkTarget)) != OldContents) return "the link's target changed";
  }
  std::sort(expected.begin(), expected.end());
  if (DirectoryEntries(directory) != expected) {
    std::string found;
    for (const std::string& entry : DirectoryEntries(directory)) found += " " + entry;
    return "the directory holds" + found;
  }
  if (existing.refused) {
    if (existing.make == Directory) return S_ISDIR(info.st_mode) ? "" : "not a directory any more";
    if (existing.make == Fifo) return S_ISFIFO(info.st_mode) ? "" : "not a FIFO any more";
    if ((info.st_mode & 0777) != 0444) return "the read-only file's mode changed";
    return ReadWholeFile(In(directory, name)) == OldContents ? "" : "the read-only file changed";
  }
  if (!S_ISREG(info.st_mode)) return "the name is not a regular file now";
  if (existing.make == PrivateFile && (info.st_mode & 0777) != 0640) return "the mode was not kept";
  return ReadWholeFile(In(directory, name)) == new_contents ? "" : "the new contents are not there";
}

BlockingCallLimit::BlockingCallLimit(unsigned seconds) {
  struct sigaction action {};
  action.sa_handler = Nothing;  // no SA_RESTART: the blocked call returns
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

BlockingCallLimit::~BlockingCallLimit() {
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}

}  // namespace testing_support
