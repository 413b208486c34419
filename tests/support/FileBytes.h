#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::test {

// The bytes of a file, or empty text when it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// Writes `bytes` as the whole file, unchanged (no line-end translation).
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace tessaro::test
