// Every test of an executable that lists this file runs with its own data
// directory: as root the executable's folder is always writable, and no test
// may write beside the test binary or read a developer's Settings.ini.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace data_home_environment {
namespace {

class DataHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        auto home = tessaro::test::makeTempDir("tessaro-data-home");
        ASSERT_FALSE(home.empty());
        ::setenv("TESSARO_HOME", home.c_str(), 1);
        ::unsetenv("TESSARO_SETTINGS");
    }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new DataHomeEnvironment);

} // namespace
} // namespace data_home_environment
