/*
 * Checks displayTime, which turns a deal's update time into the short stamp a card shows, against
 * the fixed clock from fixedToday. The parameterized cases cover Unix seconds and milliseconds,
 * date-time text, relative text and unreadable input, and a separate test counts how often the
 * clock is read.
 */
#include "display/DisplayTime.h"

#include "search/LocalDateTime.h"

#include "support/FixedToday.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tessaro::display::display_time_test {
namespace {

using test::fixedToday;

// One table row; name only labels the case in test output, through PrintTo.
struct DisplayTimeCase {
    const char* name;
    std::string updateTime;
    std::string expected;
};

void PrintTo(const DisplayTimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayTime : public testing::TestWithParam<DisplayTimeCase> {};

// Going by the cases, the year shows only outside the fixed day's year and the month-day only off
// that day, and zero parts at the end drop away: a full hour keeps its trailing colon, and today's
// midnight leaves nothing.
TEST_P(DisplayTime, LeavesOutWhatEqualsToday)
{
    EXPECT_EQ(displayTime(GetParam().updateTime, fixedToday), GetParam().expected) << GetParam().updateTime;
}

// Seconds are Unix times of the named moments at UTC+8.
INSTANTIATE_TEST_SUITE_P(
    Forms, DisplayTime,
    testing::Values(
        DisplayTimeCase{"TodayWithSeconds", "1683858615", "10:30:15 "},    // 2023-05-12 10:30:15
        DisplayTimeCase{"EarlierDayNoSeconds", "1683767100", "5-11 9:5 "}, // 2023-05-11 09:05:00
        DisplayTimeCase{"FullHourOnly", "1682848800", "4-30 18:"},         // 2023-04-30 18:00:00
        DisplayTimeCase{"OtherYearMidnight", "1672416000", "2022-12-31 "}, // 2022-12-31 00:00:00
        DisplayTimeCase{"TodayMidnightIsEmpty", "1683820800", ""},         // 2023-05-12 00:00:00
        DisplayTimeCase{"MillisecondsReadAsSeconds", "1683858615123", "10:30:15 "},
        DisplayTimeCase{"MonitoringDateTimeText", "2023-05-11 09:05:00", "5-11 9:5 "},
        DisplayTimeCase{"RelativeTextUsesToday", "2小时前", "8:40 "},
        // No time, or one no rule reads, shows nothing rather than the epoch.
        DisplayTimeCase{"MissingTimeShowsNothing", "0", ""}, DisplayTimeCase{"EmptyTimeShowsNothing", "", ""},
        DisplayTimeCase{"UnreadableShowsNothing", "刚刚", ""},
        DisplayTimeCase{"ShortNumberKept", "86400", "1970-1-2 8:"}));

TEST(DisplayTimeClock, ReadsTodayOnce)
{
    int readings = 0;
    const search::LocalClock counting = [&readings] {
        ++readings;
        return fixedToday();
    };
    // Relative text is reckoned from that single reading: three minutes before the fixed clock
    // gives 10:37, and the count of 1 proves displayTime never asks the clock twice.
    EXPECT_EQ(displayTime("3分钟前", counting), "10:37 ");
    EXPECT_EQ(readings, 1);
}

} // namespace
} // namespace tessaro::display::display_time_test
