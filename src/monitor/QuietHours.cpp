/*
 * Parses a "HH:MM-HH:MM" setting into minute bounds and tells whether a minute of the day lies in
 * that window, wrapping over midnight when the start comes after the end.
 */
#include "monitor/QuietHours.h"

#include "util/text/AsciiText.h"

namespace tessaro::monitor {

namespace {

// "H:MM" or "HH:MM", 00:00 to 23:59; -1 for anything else.
int minuteOfDay(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // The colon must sit at index 1 or 2 and be followed by exactly two characters: "7:05" passes,
    // while "007:05" and "7:5" fail.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return -1;
    int hours = 0;
    for (const char c : text.substr(0, colon)) {
        if (c < '0' || c > '9')
            return -1;
        hours = hours * 10 + (c - '0');
    }
    const char tens = text[colon + 1];
    const char ones = text[colon + 2];
    if (tens < '0' || tens > '5' || ones < '0' || ones > '9' || hours > 23)
        return -1;
    return hours * 60 + (tens - '0') * 10 + (ones - '0');
}

} // namespace

std::optional<QuietHours> QuietHours::parse(std::string_view text)
{
    text = util::trimAscii(text);
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const int start = minuteOfDay(util::trimAscii(text.substr(0, dash)));
    const int end = minuteOfDay(util::trimAscii(text.substr(dash + 1)));
    // For example, "23:00-07:00" gives start 1380 and end 420.
    if (start < 0 || end < 0 || start == end)
        return std::nullopt;
    return QuietHours{start, end};
}

bool QuietHours::contains(int minute) const
{
    if (startMinute < endMinute)
        return minute >= startMinute && minute < endMinute;
    // Wrapped window: with 1380 to 420, minutes 1400 and 100 are inside, and 420 is not.
    return minute >= startMinute || minute < endMinute;
}

} // namespace tessaro::monitor
