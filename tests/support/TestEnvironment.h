#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::test {

// The shared conformance data beside the repository, or an empty path when
// this clone has none (the tests that need it then skip).
std::filesystem::path sharedTestData();

// A fresh, empty directory under the system's temporary directory that lives
// until the test process ends.
std::filesystem::path makeTempDir(const std::string& prefix);

// A port that was free on 127.0.0.1 a moment ago, for a server started as
// another process; 0 when the system gave none.
int freeLoopbackPort();

} // namespace tessaro::test
