#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaro::util {

/// One step of a JSON path: a member name or a zero-based array index.
struct JsonPathStep {
    std::string_view name; // the member name when !isIndex
    std::size_t index = 0; // the element index when isIndex
    bool isIndex = false;
};

/// A parsed JSON path: member names joined by ".", each optionally followed
/// by indexes in square brackets ("result[2][0]", "a.b", "[0].x"). The empty
/// path names the root. Steps refer into the text they were parsed from.
class JsonPath {
public:
    /// The steps of `text`, or nothing when it is not a well-formed path
    /// (an empty name, a bracket that holds anything but digits, text after
    /// a closing bracket other than "." or "[").
    static std::optional<JsonPath> parse(std::string_view text);

    const std::vector<JsonPathStep>& steps() const { return steps_; }

    /// True when the first step is the member name "da", the name the root
    /// goes by.
    bool startsWithRootName() const;

    /// The same path with one more index step.
    JsonPath withIndex(std::size_t index) const;

private:
    std::vector<JsonPathStep> steps_;
};

} // namespace tessaro::util
