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

// The bytes of a file; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);
// Replaces a file's bytes.
void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace tessaro::test
