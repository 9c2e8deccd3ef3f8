// Runs a check as an unprivileged user, so that file modes count even when
// the tests run as root (root may write read-only files).
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Runs check in a child process as user "nobody" when we are root, or in
// this process otherwise. The check returns "" when it passed, or what went
// wrong; the result comes back as that text.
std::string RunUnprivileged(const std::function<std::string()>& check);

}  // namespace testing_support
