// A fuzzer's own defaults for libFuzzer's flags, given in its
// LLVMFuzzerInitialize: they go before the command line's flags, so a flag
// given there still wins.
#pragma once

#include <initializer_list>
#include <vector>

namespace fuzz {

inline void DefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
  static std::vector<char*> with_defaults;
  with_defaults.assign(*argv, *argv + 1);
  for (const char* flag : flags) with_defaults.push_back(const_cast<char*>(flag));
  with_defaults.insert(with_defaults.end(), *argv + 1, *argv + *argc);
  with_defaults.push_back(nullptr);
  *argc = static_cast<int>(with_defaults.size()) - 1;
  *argv = with_defaults.data();
}

}  // namespace fuzz
