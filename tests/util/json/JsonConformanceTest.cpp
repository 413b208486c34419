#include "util/json/JsonDoc.h"

#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Runs the JSON conformance corpus beside the repository (JSONTestSuite):
// y_ files must parse, n_ files must be refused, i_ files may go either way
// but must not crash or hang. Skips, saying why, when this clone has no
// corpus; CTest then reports the run as skipped.
namespace tessaro::util::json_conformance_test {
namespace {

namespace fs = std::filesystem;

fs::path corpusDir()
{
    const fs::path root = test::sharedTestData();
    return root.empty() ? fs::path() : root / "JSONTestSuite" / "test_parsing";
}

std::string missingCorpus()
{
    return "no JSON conformance corpus (JSONTestSuite/test_parsing) in "
         + (corpusDir().empty() ? std::string("the shared test data") : corpusDir().string())
         + "; set TESSARO_SHARED_TESTDATA to the folder that holds JSONTestSuite, "
           "or put it in shared/testdata beside the checkout";
}

std::vector<fs::path> corpusFiles(const std::string& prefix)
{
    std::vector<fs::path> files;
    const fs::path dir = corpusDir();
    if (dir.empty()) {
        return files;
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".json")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The one y_ file whose value is the bare word null: valid JSON, but a null
// root is what a failed parse leaves, so parse reports false.
constexpr const char* LonelyNull = "y_structure_lonely_null.json";

TEST(JsonConformanceTest, AcceptsEveryValidDocument)
{
    const auto files = corpusFiles("y_");
    if (files.empty()) {
        GTEST_SKIP() << missingCorpus();
    }
    for (const fs::path& file : files) {
        JsonDoc doc;
        const bool lonelyNull = file.filename() == LonelyNull;
        EXPECT_EQ(doc.parse(test::readBytes(file)), !lonelyNull) << file.filename();
    }
}

TEST(JsonConformanceTest, RefusesEveryInvalidDocument)
{
    const auto files = corpusFiles("n_");
    if (files.empty()) {
        GTEST_SKIP() << missingCorpus();
    }
    for (const fs::path& file : files) {
        JsonDoc doc;
        EXPECT_FALSE(doc.parse(test::readBytes(file))) << file.filename();
        EXPECT_EQ(doc.getText(""), "") << file.filename();
    }
}

TEST(JsonConformanceTest, SurvivesImplementationDefinedDocuments)
{
    const auto files = corpusFiles("i_");
    if (files.empty()) {
        GTEST_SKIP() << missingCorpus();
    }
    for (const fs::path& file : files) {
        JsonDoc doc;
        if (doc.parse(test::readBytes(file))) {
            // Whatever was accepted can be read and written back.
            doc.getText("");
            doc.leafValues("", true);
            EXPECT_FALSE(doc.toJson().empty()) << file.filename();
        }
    }
}

} // namespace
} // namespace tessaro::util::json_conformance_test
