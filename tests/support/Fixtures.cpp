/*
 * Finds fixture files under a folder fixed at build time and fills their {{NAME}} placeholders.
 */
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#ifndef TESSARO_FIXTURE_DIR
// Without the build definition the folder is empty text, so a fixture path becomes "/" followed by
// the relative path.
#define TESSARO_FIXTURE_DIR ""
#endif

namespace tessaro::test {

std::string fixtureDir()
{
    return TESSARO_FIXTURE_DIR;
}

std::string fillPlaceholders(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [name, value] : values) {
        const std::string marker = "{{" + name + "}}";
        // The search resumes after the inserted value, so a value that contains its own marker is
        // not replaced again; NAME=X turns "{{NAME}}{{NAME}}" into "XX".
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
    }
    return text;
}

std::string loadFixture(const std::string& relativePath, const std::map<std::string, std::string>& substitutions)
{
    std::ifstream in(fixtureDir() + "/" + relativePath, std::ios::binary);
    if (!in) {
        // ADD_FAILURE marks the test failed but lets it continue, here with empty text.
        ADD_FAILURE() << "cannot read fixture " << relativePath;
        return {};
    }
    return fillPlaceholders({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, substitutions);
}

} // namespace tessaro::test
