/*
 * Measures the deepest bracket nesting of a text in one pass, keeping a flag for whether it is
 * inside a double-quoted string so that brackets there are not counted.
 */
#include "util/json/JsonNesting.h"

namespace tessaro::util {

std::size_t jsonNestingDepth(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                // Returns as soon as the depth passes `limit`. With limit 512, a text of 10,000
                // opening brackets returns 513 after reading only 513 of them.
                if (deepest > limit) {
                    return deepest;
                }
            }
            break;
        case ']':
        case '}':
            // A closer at depth zero is ignored so that the unsigned counter cannot wrap. For
            // example, "]]{" still reports 1.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return deepest;
}

} // namespace tessaro::util
