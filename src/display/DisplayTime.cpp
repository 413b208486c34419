#include "display/DisplayTime.h"

#include "search/LocalDateTime.h"
#include "search/UpdateTime.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace tessaro::display {

namespace {

// Seconds are expected as a 10-digit number; anything of another length is
// cut to its first 10 characters and read again, which turns a millisecond
// time into seconds and leaves shorter numbers as they are.
std::int64_t normalisedSeconds(std::int64_t seconds)
{
    const std::string digits = std::to_string(seconds);
    if (digits.size() == 10)
        return seconds;
    const std::string_view head = std::string_view(digits).substr(0, 10);
    std::int64_t value = 0;
    std::from_chars(head.data(), head.data() + head.size(), value);
    return value;
}

} // namespace

std::string displayTime(std::string_view updateTime, const search::LocalClock& today)
{
    // One reading of the clock serves both the parser and the comparison, so
    // a card made at midnight cannot mix two different days.
    const search::LocalDateTime now = today ? today() : search::LocalDateTime{};
    const search::LocalClock fixedNow = [now] { return now; };

    const std::int64_t seconds = normalisedSeconds(search::parseUpdateTime(updateTime, fixedNow));
    // A deal without a time (or one no rule could read) reads as the epoch;
    // showing "1970-1-1 8:" would pass it off as a real moment.
    if (seconds == 0)
        return {};
    const search::LocalDateTime t = search::localDateTimeFromSeconds(seconds);

    std::string text;
    if (t.year != now.year || t.month != now.month || t.day != now.day) {
        if (t.year != now.year)
            text += std::to_string(t.year) + '-';
        text += std::to_string(t.month) + '-' + std::to_string(t.day) + ' ';
    }
    if (t.second != 0)
        text += std::to_string(t.hour) + ':' + std::to_string(t.minute) + ':' + std::to_string(t.second) + ' ';
    else if (t.minute != 0)
        text += std::to_string(t.hour) + ':' + std::to_string(t.minute) + ' ';
    else if (t.hour != 0)
        text += std::to_string(t.hour) + ':';
    return text;
}

std::string displayTime(std::string_view updateTime)
{
    return displayTime(updateTime, search::systemLocalDateTime);
}

} // namespace tessaro::display
