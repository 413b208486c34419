#include "TestClassTable.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace tessaro::test {
namespace {

std::map<std::string, TestClassMain>& table()
{
    // Made on first use, since the files add their classes while the
    // program's other constants are still being initialised.
    static std::map<std::string, TestClassMain> classes;
    return classes;
}

} // namespace

bool addTestClass(const char* name, TestClassMain main)
{
    table().emplace(name, main);
    return true;
}

int runTestClass(int argc, char* argv[])
{
    const auto found = argc > 1 ? table().find(argv[1]) : table().end();
    if (found == table().end()) {
        std::fprintf(stderr, "usage: %s <test class> [Qt Test arguments]\ntest classes:\n",
                     argc > 0 ? argv[0] : "desktop_tests");
        for (const auto& [name, main] : table())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The class's name takes the place of the program's, so that Qt Test
    // sees its own arguments only.
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}

} // namespace tessaro::test
