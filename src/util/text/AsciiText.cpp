#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::util {

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::size_t findNoCase(std::string_view text, std::string_view key, std::size_t from)
{
    if (from > text.size() || key.size() > text.size() - from)
        return std::string_view::npos;
    for (std::size_t i = from; i + key.size() <= text.size(); ++i)
        if (equalNoCase(text.substr(i, key.size()), key))
            return i;
    return std::string_view::npos;
}

std::string_view trimAscii(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace tessaro::util
