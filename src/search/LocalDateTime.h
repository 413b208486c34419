#pragma once

#include <cstdint>
#include <optional>

namespace tessaro::search {

/// A date and time on the local wall clock, with no time zone attached.
struct LocalDateTime {
    int year = 1970;
    int month = 1; ///< 1-12
    int day = 1;   ///< 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

/// Whether `t` names a real calendar moment: month 1-12, a day that month has
/// (leap years counted), hour 0-23, minute and second 0-59.
bool isValid(const LocalDateTime& t);

/// Seconds from 1970-01-01 08:00:00 to `t`, by calendar arithmetic alone: no
/// time-zone or daylight-saving conversion takes part, so on a clock at UTC+8
/// this is Unix time. `t` should be valid; fields out of range carry over.
std::int64_t localSecondsFrom(const LocalDateTime& t);

/// The local date-time `seconds` after 1970-01-01 08:00:00; the inverse of
/// localSecondsFrom. Moments beyond the years -32767 to 32767 are clamped to
/// the nearest day inside them.
LocalDateTime localDateTimeFromSeconds(std::int64_t seconds);

} // namespace tessaro::search
