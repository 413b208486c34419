/*
 * Converts between local wall-clock date-times and a signed second count whose zero is 1970-01-01
 * 08:00:00, using std::chrono's civil calendar for day numbers. localSecondsFrom turns a date into
 * days since the civil epoch plus seconds of the day, minus the eight-hour offset.
 * localDateTimeFromSeconds reverses this by splitting the seconds into whole days and a time of
 * day.
 */
#include "search/LocalDateTime.h"

#include <algorithm>
#include <chrono>

namespace tessaro::search {

namespace {

namespace chr = std::chrono;

constexpr std::int64_t SecondsPerDay = 86400;
// The zero point is 1970-01-01 08:00:00, eight hours after the civil epoch.
constexpr std::int64_t EpochOffset = 8 * 3600;

std::int64_t daysFromCivil(int year, int month, int day)
{
    const chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                  chr::day{static_cast<unsigned>(day)}};
    return chr::sys_days{ymd}.time_since_epoch().count();
}

} // namespace

bool isValid(const LocalDateTime& t)
{
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return false;
    const chr::year_month_day ymd{chr::year{t.year}, chr::month{static_cast<unsigned>(t.month)},
                                  chr::day{static_cast<unsigned>(t.day)}};
    return ymd.ok() && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0
        && t.second <= 59;
}

std::int64_t localSecondsFrom(const LocalDateTime& t)
{
    // Bring the month into 1-12 (carrying into the year); the day, hour, minute
    // and second carry over by plain addition, so a leap second (60) counts.
    const int monthIndex = t.month - 1;
    // Month 0 gives monthIndex -1 and yearCarry -1, so December of the previous year; month 13
    // gives yearCarry 1, so January of the next year.
    const int yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    const std::int64_t days = daysFromCivil(t.year + yearCarry, monthIndex - yearCarry * 12 + 1, 1) + (t.day - 1);
    return days * SecondsPerDay + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second - EpochOffset;
}

LocalDateTime localDateTimeFromSeconds(std::int64_t seconds)
{
    // Floor division first, then the offset, so no step can overflow.
    std::int64_t days = seconds / SecondsPerDay;
    std::int64_t rest = seconds % SecondsPerDay;
    // Division truncates toward zero, so -1 gives days 0 and rest -1; this step makes it days -1
    // and rest 86399, and the offset below then yields 1970-01-01 07:59:59.
    if (rest < 0) {
        rest += SecondsPerDay;
        --days;
    }
    rest += EpochOffset;
    if (rest >= SecondsPerDay) {
        rest -= SecondsPerDay;
        ++days;
    }
    // These are the ends of chrono's year range, so the days always convert to a valid
    // year_month_day; a clamped moment lands on midnight of the first day or 23:59:59 of the last.
    static const std::int64_t firstDay = daysFromCivil(-32767, 1, 1);
    static const std::int64_t lastDay = daysFromCivil(32767, 12, 31);
    if (days < firstDay || days > lastDay) {
        days = std::clamp(days, firstDay, lastDay);
        rest = days == firstDay ? 0 : SecondsPerDay - 1;
    }
    const chr::year_month_day ymd{chr::sys_days{chr::days{days}}};
    LocalDateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

} // namespace tessaro::search
