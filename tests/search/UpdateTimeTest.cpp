/*
 * Checks parseUpdateTime, which turns a listing's update-time text into seconds, against a fixed
 * clock, and checks the civil-calendar helpers it rests on. parseUpdateTime takes the text and a
 * LocalClock; each case passes fixedNow, so relative forms and forms without a year resolve
 * against FixedNow, while a counting clock shows when the clock is read at all. Text with no
 * recognised form, or with a date that does not exist, gives 0. The arithmetic tests cross-check
 * localSecondsFrom and localDateTimeFromSeconds against timegm shifted by eight hours, and pin how
 * out-of-range fields carry and how extreme seconds clamp.
 */
#include "search/LocalClock.h"
#include "search/LocalDateTime.h"
#include "search/UpdateTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

namespace tessaro::search::update_time_test {
namespace {

// 2023-08-14 10:37:02 local time, which is 1691980622 on a UTC+8 clock.
constexpr LocalDateTime FixedNow{2023, 8, 14, 10, 37, 2};
// Relative cases subtract whole units from this; for example "11小时前" expects 1691980622 − 11 ×
// 3600 = 1691941022.
constexpr std::int64_t FixedNowSeconds = 1691980622;

LocalDateTime fixedNow()
{
    return FixedNow;
}

struct UpdateTimeCase {
    const char* name;
    std::string text;
    std::int64_t expected;
};

// Lets gtest print only the case name for a failing parameter instead of a byte dump of the
// struct.
void PrintTo(const UpdateTimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseUpdateTime : public testing::TestWithParam<UpdateTimeCase> {};

// Worked numbers for the date rows: "2023-05-12" is 2023-05-12 00:00 UTC (1683849600) less 8 ×
// 3600, giving 1683820800, and "05-12 10:30" adds 37800 to that after taking the year from the
// clock. Time-only rows start from the clock's midnight, 1691980622 − 38222 = 1691942400, so
// "13:35" is that plus 48900 = 1691991300.
TEST_P(ParseUpdateTime, GivesSecondsSinceLocalEpoch)
{
    // The input text is streamed after the check so a failure shows which text produced the wrong
    // number.
    EXPECT_EQ(parseUpdateTime(GetParam().text, fixedNow), GetParam().expected) << GetParam().text;
}

// Expected values are Unix times of the named moments at UTC+8.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParseUpdateTime,
    testing::Values(
        // relative forms
        UpdateTimeCase{"MinutesAgo", "5分钟前", FixedNowSeconds - 300},
        UpdateTimeCase{"HoursAgo", "11小时前", FixedNowSeconds - 39600},
        UpdateTimeCase{"DaysAgo", "2天前", FixedNowSeconds - 172800},
        UpdateTimeCase{"NumberMustLeadTheText", "约5分钟前", FixedNowSeconds},
        UpdateTimeCase{"BlanksTrimmed", " \t5分钟前\u3000", FixedNowSeconds - 300},
        UpdateTimeCase{"HugeCountSaturates", "99999999999999999999999天前", std::numeric_limits<std::int64_t>::min()},
        UpdateTimeCase{"Yesterday", "昨天", FixedNowSeconds - 86400},
        UpdateTimeCase{"YesterdayIgnoresTime", "昨天 13:35", FixedNowSeconds - 86400},
        UpdateTimeCase{"DayBeforeYesterday", "前天 08:00", FixedNowSeconds - 172800},
        // dates with "-"
        UpdateTimeCase{"MonthDayTimeGetsCurrentYear", "05-12 10:30", 1683858600},
        UpdateTimeCase{"ShortMonthDay", "5-3", 1683043200}, UpdateTimeCase{"FullDate", "2023-05-12", 1683820800},
        UpdateTimeCase{"FullDateTimeSeconds", "2023-05-12 10:30:15", 1683858615},
        UpdateTimeCase{"EarlierYearReadAsItStands", "2022-05-12", 1652284800},
        UpdateTimeCase{"EarlierYearWithTime", "2022-05-12 10:30", 1652322600},
        UpdateTimeCase{"IsoSeparatorAndFraction", "2023-05-12T10:30:15.250", 1683858615},
        UpdateTimeCase{"LeapDay", "2024-02-29", 1709136000}, UpdateTimeCase{"NoSuchDay", "2023-02-29", 0},
        UpdateTimeCase{"NoSuchHour", "2023-05-12 24:00", 0}, UpdateTimeCase{"TwoDigitYearUnread", "23-05-12", 0},
        UpdateTimeCase{"TrailingWordsUnread", "05-12 发布", 0},
        UpdateTimeCase{"MixedSeparatorsUnread", "2023-05/12", 0}, UpdateTimeCase{"SignedNumberIsADateForm", "-5", 0},
        // times with ":"
        UpdateTimeCase{"TimeGetsToday", "13:35", 1691991300}, UpdateTimeCase{"SingleDigitTime", "9:05", 1691975100},
        UpdateTimeCase{"SlashDateTime", "2023/05/12 10:30", 1683858600},
        UpdateTimeCase{"SlashWithoutYearUnread", "05/12 10:30", 0}, UpdateTimeCase{"BadTime", "13:99", 0},
        // dates with "."
        UpdateTimeCase{"DotDate", "2023.5.12", 1683820800}, UpdateTimeCase{"DotNotADate", "12.5", 0},
        // seconds
        UpdateTimeCase{"StoredSeconds", "1691980622", 1691980622},
        UpdateTimeCase{"LeadingDigitsOnly", "1691980622abc", 1691980622}, UpdateTimeCase{"NoForm", "刚刚", 0},
        UpdateTimeCase{"Empty", "", 0}),
    [](const testing::TestParamInfo<UpdateTimeCase>& info) { return std::string(info.param.name); });

// Only forms that lack a year or a date consult the clock: stored seconds and full dates with
// either separator read it not at all, while a month-day and a bare time each read it exactly
// once.
TEST(ParseUpdateTimeClock, ReadsTheClockOnlyWhenARuleNeedsNowAndThenOnce)
{
    int reads = 0;
    // Counts reads through the captured reference and always returns FixedNow, so results match
    // the parameterised cases.
    const LocalClock counting = [&] {
        ++reads;
        return FixedNow;
    };
    parseUpdateTime("1691980622", counting);
    parseUpdateTime("2023-05-12 10:30", counting);
    parseUpdateTime("2023/05/12 10:30", counting);
    EXPECT_EQ(reads, 0);
    parseUpdateTime("05-12 10:30", counting);
    EXPECT_EQ(reads, 1);
    parseUpdateTime("13:35", counting);
    EXPECT_EQ(reads, 2);
}

// From 2024-01-01 00:30, yesterday is 2023-12-31 00:30 = 1703953800, found on the calendar rather
// than within the current year; "12-31 23:00" becomes 2024-12-31 23:00, which is 15:00 UTC,
// 1735689600 − 9 × 3600 = 1735657200.
TEST(ParseUpdateTimeClock, YesterdayCrossesTheYearByCalendar)
{
    const LocalClock newYear = [] { return LocalDateTime{2024, 1, 1, 0, 30, 0}; };
    // 2023-12-31 00:30:00 at UTC+8
    EXPECT_EQ(parseUpdateTime("昨天", newYear), 1703953800);
    // A month and day without a year take the current year, even when later.
    EXPECT_EQ(parseUpdateTime("12-31 23:00", newYear), 1735657200);
}

TEST(ParseUpdateTimeClock, SystemClockMatchesUnixTimeAtUtcPlus8)
{
    // The tests run with TZ=Asia/Shanghai, which has kept UTC+8 since 1991.
    const std::int64_t before = std::time(nullptr);
    // No clock is passed, so the default system clock is used; zero minutes ago must fall between
    // the two time() readings around it, which holds only if that clock reads UTC+8.
    const std::int64_t parsed = parseUpdateTime("0分钟前");
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(parsed, before);
    EXPECT_LE(parsed, after);
}

TEST(LocalDateTimeArithmetic, AgreesWithTheCivilCalendar)
{
    // 08:00 on 1970-01-01 local is the Unix epoch, because the helpers read local time as eight
    // hours ahead of UTC.
    EXPECT_EQ(localSecondsFrom({1970, 1, 1, 8, 0, 0}), 0);
    // timegm is an independent reading of the same proleptic calendar;
    // walk 1600 to 2400 in steps that hit every day of the month and leap years.
    for (std::int64_t seconds = -11'670'000'000; seconds < 13'600'000'000; seconds += 2'161'337) {
        // The step of 2,161,337 seconds is not a whole number of days, so the samples also move
        // through different times of day.
        const LocalDateTime t = localDateTimeFromSeconds(seconds);
        ASSERT_TRUE(isValid(t)) << seconds;
        std::tm parts{};
        parts.tm_year = t.year - 1900;
        parts.tm_mon = t.month - 1;
        parts.tm_mday = t.day;
        parts.tm_hour = t.hour;
        parts.tm_min = t.minute;
        parts.tm_sec = t.second;
        // timegm reads the fields as UTC; subtracting 8 × 3600 gives the local reading, which must
        // land back on the starting seconds.
        ASSERT_EQ(timegm(&parts) - 8 * 3600, seconds) << t.year << '-' << t.month << '-' << t.day;
        // localSecondsFrom must exactly invert localDateTimeFromSeconds at every sample.
        ASSERT_EQ(localSecondsFrom(t), seconds);
    }
}

TEST(LocalDateTimeArithmetic, CarriesFieldsOutOfRangeAndClampsExtremes)
{
    // A leap second from the system clock counts as the next minute.
    EXPECT_EQ(localSecondsFrom({2023, 8, 14, 10, 36, 60}), localSecondsFrom({2023, 8, 14, 10, 37, 0}));
    // Month 13 carries into January of the next year and month 0 borrows December of the previous
    // one, rather than being rejected.
    EXPECT_EQ(localSecondsFrom({2023, 13, 1, 0, 0, 0}), localSecondsFrom({2024, 1, 1, 0, 0, 0}));
    EXPECT_EQ(localSecondsFrom({2023, 0, 1, 0, 0, 0}), localSecondsFrom({2022, 12, 1, 0, 0, 0}));
    // Seconds beyond the years the type holds clamp the year to ±32767 instead of overflowing.
    EXPECT_EQ(localDateTimeFromSeconds(std::numeric_limits<std::int64_t>::max()).year, 32767);
    EXPECT_EQ(localDateTimeFromSeconds(std::numeric_limits<std::int64_t>::min()).year, -32767);
}

} // namespace
} // namespace tessaro::search::update_time_test
