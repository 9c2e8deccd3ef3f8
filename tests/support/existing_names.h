// What may stand under an output file's name before a program writes it, and
// how each must look afterwards: a refused name is left as it was, an
// accepted one is replaced by a regular file with the new contents, and no
// temporary file is left beside it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ExistingName {
  const char* what;
  // Puts the thing under name in directory.
  void (*make)(const std::string& directory, const std::string& name);
  // The program refuses it with its file-access error at the step that
  // creates or opens the file.
  bool refused;
};

// A read-only file (refused whoever runs the test, root too), a directory, a
// FIFO, a link to a file, a dangling link, a file of mode 0640.
const std::vector<ExistingName>& ExistingNames();

// "" when the directory looks as it must after the run, else what is wrong.
// new_contents is what the program wrote, for an accepted name.
std::string ExistingNameProblem(const ExistingName& existing, const std::string& directory,
                                const std::string& name, const std::string& new_contents);

// Every name in the directory, sorted, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string& directory);
// The contents of the one file beside name in the directory (the new file
// while it is written under a temporary name); "" when there is none.
std::string ContentsBeside(const std::string& directory, const std::string& name);

// While it lives, a call of this thread that blocks comes back after the
// seconds with EINTR, so that a test of something that must not block fails
// instead of hanging.
class BlockingCallLimit {
 public:
  explicit BlockingCallLimit(unsigned seconds);
  ~BlockingCallLimit();
  BlockingCallLimit(const BlockingCallLimit&) = delete;
  BlockingCallLimit& operator=(const BlockingCallLimit&) = delete;
};

}  // namespace testing_support
