#include "support/TestEnvironment.h"

#include <cstdlib>
#include <random>
#include <system_error>

#ifndef TESSARO_SHARED_TESTDATA
#define TESSARO_SHARED_TESTDATA ""
#endif

namespace tessaro::test {

std::filesystem::path sharedTestData()
{
    if (const char* fromEnv = std::getenv("TESSARO_SHARED_TESTDATA"); fromEnv && *fromEnv)
        return fromEnv;
    std::filesystem::path built = TESSARO_SHARED_TESTDATA;
    std::error_code ec;
    if (!built.empty() && std::filesystem::is_directory(built, ec))
        return built;
    return {};
}

std::filesystem::path makeTempDir(const std::string& prefix)
{
    std::random_device rd;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir, ec))
            return dir;
    }
    return {};
}

} // namespace tessaro::test
