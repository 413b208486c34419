/*
 * Parses dotted member paths with bracketed indexes into steps that view the parsed text. parse
 * reads an optional leading index group for the root, then loops over a name, its index groups and
 * a "." separator. readIndexes converts each bracket group and advances the shared position.
 * withIndex copies a path and appends one index step.
 */
#include "util/json/JsonPath.h"

#include <charconv>

namespace tessaro::util {

namespace {

constexpr std::string_view RootName = "da";

// Reads "[digits]" groups from `pos`; false on anything malformed.
bool readIndexes(std::string_view text, std::size_t& pos, std::vector<JsonPathStep>& steps)
{
    while (pos < text.size() && text[pos] == '[') {
        const std::size_t close = text.find(']', pos + 1);
        // An unclosed bracket or an empty "[]" fails here.
        if (close == std::string_view::npos || close == pos + 1) {
            return false;
        }
        const char* first = text.data() + pos + 1;
        const char* last = text.data() + close;
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(first, last, index);
        // from_chars stops at the first non-digit, so "[1a]" leaves end short of last and "[-1]"
        // reads nothing. A value beyond size_t range sets ec.
        if (ec != std::errc{} || end != last) {
            return false; // not digits only, or too large
        }
        steps.push_back({{}, index, true});
        pos = close + 1;
    }
    return true;
}

} // namespace

std::optional<JsonPath> JsonPath::parse(std::string_view text)
{
    JsonPath path;
    if (text.empty()) {
        // Empty text gives a path with no steps, which names the root.
        return path;
    }
    std::size_t pos = 0;
    // Only the first name may be left out, so that "[0]" indexes the root.
    if (text.front() == '[') {
        if (!readIndexes(text, pos, path.steps_)) {
            return std::nullopt;
        }
        if (pos == text.size()) {
            return path;
        }
        if (text[pos] != '.') {
            return std::nullopt;
        }
        ++pos;
    }
    for (;;) {
        // A name runs up to the next separator or bracket. "a]" gives the name "a", then fails
        // because "]" is neither "[" nor ".".
        const std::size_t nameEnd = text.find_first_of(".[]", pos);
        const std::size_t end = nameEnd == std::string_view::npos ? text.size() : nameEnd;
        if (end == pos) {
            return std::nullopt; // empty name
        }
        path.steps_.push_back({text.substr(pos, end - pos), 0, false});
        pos = end;
        if (!readIndexes(text, pos, path.steps_)) {
            return std::nullopt;
        }
        if (pos == text.size()) {
            return path;
        }
        if (text[pos] != '.') {
            return std::nullopt;
        }
        // A trailing "." leaves pos at the end, and the next pass rejects the empty name.
        ++pos;
    }
}

bool JsonPath::startsWithRootName() const
{
    return !steps_.empty() && !steps_.front().isIndex && steps_.front().name == RootName;
}

JsonPath JsonPath::withIndex(std::size_t index) const
{
    JsonPath longer = *this;
    longer.steps_.push_back({{}, index, true});
    return longer;
}

} // namespace tessaro::util
