// Runs a tool as a user's shell would: arguments, standard output and error
// caught apart, standard input from a file, and optionally a file-size limit
// (a full disk) or another environment. A tool that has not ended after a
// generous time is killed, so a blocking tool fails its test, never hangs it.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace tools_testing {

struct Outcome {
  int exit_status = -1;  // -1 when a signal ended the tool
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input = "/dev/null";
  std::optional<rlim_t> file_size_limit_bytes;
  std::vector<std::string> environment;  // NAME=VALUE added to the test's own
};

Outcome RunTool(const std::string& path, const std::vector<std::string>& arguments,
                const RunOptions& options = {});

}  // namespace tools_testing
