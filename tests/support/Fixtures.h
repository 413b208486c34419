#pragma once

#include <map>
#include <string>

namespace tessaro::test {

// The folder of fixture files, tests/support/fixtures.
std::string fixtureDir();

// `text` with every "{{NAME}}" of `values` replaced by its value.
std::string fillPlaceholders(std::string text, const std::map<std::string, std::string>& values);

// The bytes of a fixture file (path relative to fixtureDir()), with every
// "{{NAME}}" of `substitutions` replaced by its value, so a page can name the
// loopback server it is served from ("{{HOST}}" → "127.0.0.1:40211").
// Fails the calling test (ADD_FAILURE) and returns empty text when the file
// cannot be read.
std::string loadFixture(const std::string& relativePath, const std::map<std::string, std::string>& substitutions = {});

} // namespace tessaro::test
