#pragma once

// Reading the JSON report tessaro-cli search prints on standard output.

#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tessaro::test {

using Json = nlohmann::json;

// The report of a run; a failure of the calling test when it is no JSON.
inline Json parse(const ChildResult& result)
{
    Json json = Json::parse(result.out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << result.out << "\nstderr:\n" << result.err;
    return json;
}

// The titles of the report's rows, in table order.
inline std::vector<std::string> titles(const Json& report)
{
    std::vector<std::string> list;
    for (const Json& row : report["rows"])
        list.push_back(row["title"]);
    return list;
}

} // namespace tessaro::test
