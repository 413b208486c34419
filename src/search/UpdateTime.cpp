/*
 * Turns a deal site's update-time text into local seconds by trying parseUpdateTime's rules in
 * order. Each rule either computes from the current moment or rewrites the text into a full date
 * that readDateTime consumes field by field through takeShortNumber and takeChar.
 * secondsOfDateTime turns a rejected text into 0. The current moment is read lazily and cached, so
 * the clock is called at most once per parse and never by rules that do not need it. Relative
 * counts go through minusUnits, so a huge run of digits saturates instead of overflowing.
 */
#include "search/UpdateTime.h"

#include "util/text/AsciiText.h"
#include "util/text/TextCutting.h"

#include <limits>
#include <optional>
#include <string>

namespace tessaro::search {

namespace {

// Result when "now minus N units" cannot be represented: the earliest possible time, not 0.
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

// "Now minus N units" with N taken from the text: saturate rather than
// overflow, since N can be any run of digits a page happens to hold.
std::int64_t minusUnits(std::int64_t now, std::int64_t count, std::int64_t unitSeconds)
{
    // Worked example: now 1000, count 2, unit 60 gives span 120 and result 880; a count of 10^17
    // days overflows the multiplication and gives Int64Min.
    std::int64_t span = 0;
    if (__builtin_mul_overflow(count, unitSeconds, &span))
        return Int64Min;
    std::int64_t result = 0;
    if (__builtin_sub_overflow(now, span, &result))
        return Int64Min;
    return result;
}

// The loop runs one step past the end so that a run ending the text is checked too: "2022-05-12"
// ends a run of 4 at the first "-" and gives true, while "12345" ends a run of 5 at the end and
// gives false, since only runs of exactly four count.
bool containsFourDigitRun(std::string_view text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && util::isAsciiDigit(text[i])) {
            ++run;
        } else {
            if (run == 4)
                return true;
            run = 0;
        }
    }
    return false;
}

// A field of one or two digits at the front of `text`, consumed on success.
std::optional<int> takeShortNumber(std::string_view& text)
{
    // At most three digits are counted, because a third digit is enough to reject the field: "123"
    // fails instead of reading "12" and leaving "3" behind.
    std::size_t length = 0;
    while (length < text.size() && length < 3 && util::isAsciiDigit(text[length]))
        ++length;
    if (length == 0 || length > 2)
        return std::nullopt;
    const int value = static_cast<int>(util::leadingDigits(text));
    text.remove_prefix(length);
    return value;
}

// Consumes `c` only when it comes next; on false the text is left as it was.
bool takeChar(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Only space and tab separate date and time; other white space is dealt with only by the trim at
// both ends in parseUpdateTime.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The grammar documented in UpdateTime.h.
std::optional<LocalDateTime> readDateTime(std::string_view text)
{
    LocalDateTime t;
    std::size_t yearDigits = 0;
    // The whole leading digit run must be four long, so "22-05-12" and "20220-5-12" are both
    // rejected here.
    while (yearDigits < text.size() && util::isAsciiDigit(text[yearDigits]))
        ++yearDigits;
    if (yearDigits != 4)
        return std::nullopt;
    t.year = static_cast<int>(util::leadingDigits(text));
    text.remove_prefix(4);

    if (text.empty())
        return std::nullopt;
    // The first separator is remembered so the second must match it: "2023-5/12" fails at the
    // takeChar after the month.
    const char separator = text.front();
    if (separator != '-' && separator != '/' && separator != '.')
        return std::nullopt;
    text.remove_prefix(1);
    const auto month = takeShortNumber(text);
    if (!month || !takeChar(text, separator))
        return std::nullopt;
    const auto day = takeShortNumber(text);
    if (!day)
        return std::nullopt;
    t.month = *month;
    t.day = *day;

    if (!text.empty()) {
        // A single "T" cannot repeat the way blanks can: "2023-05-12TT10:00" fails when the hour
        // is read.
        if (text.front() == 'T') {
            text.remove_prefix(1);
        } else {
            if (!isBlank(text.front()))
                return std::nullopt;
            while (!text.empty() && isBlank(text.front()))
                text.remove_prefix(1);
        }
        const auto hour = takeShortNumber(text);
        if (!hour || !takeChar(text, ':'))
            return std::nullopt;
        const auto minute = takeShortNumber(text);
        if (!minute)
            return std::nullopt;
        t.hour = *hour;
        t.minute = *minute;
        if (takeChar(text, ':')) {
            const auto second = takeShortNumber(text);
            if (!second)
                return std::nullopt;
            t.second = *second;
            // Fraction digits are skipped, not stored; a dot with nothing after it rejects the
            // text, and a dot followed by non-digits is rejected by the leftover check below.
            if (takeChar(text, '.')) {
                if (text.empty())
                    return std::nullopt;
                while (!text.empty() && util::isAsciiDigit(text.front()))
                    text.remove_prefix(1);
            }
        }
        // Any leftover, such as trailing words or a zone suffix, rejects the whole text.
        if (!text.empty())
            return std::nullopt;
    }
    // Only the syntax has been checked so far; impossible values such as month 13 or 02-30 are
    // rejected here.
    if (!isValid(t))
        return std::nullopt;
    return t;
}

// A rejected text becomes 0, which is how parseUpdateTime always returns a number.
std::int64_t secondsOfDateTime(std::string_view text)
{
    const auto t = readDateTime(text);
    return t ? localSecondsFrom(*t) : 0;
}

// The number at the start of the text before the first `marker`.
std::int64_t countBefore(std::string_view text, std::string_view marker)
{
    // Callers reach this only when the marker is present. "3天前" gives "3" and thus 3; "约3天前"
    // starts with no digit and gives 0.
    return util::leadingDigits(text.substr(0, text.find(marker)));
}

} // namespace

std::int64_t parseUpdateTime(std::string_view text, const LocalClock& clock)
{
    text = util::trim(text, util::AsciiWhiteSpaceAndIdeographic);

    std::optional<LocalDateTime> now;
    // The first call stores the reading in `now`, so the rules that need the moment share one
    // clock call; an empty clock falls back to systemLocalDateTime.
    const auto currentTime = [&]() -> const LocalDateTime& {
        if (!now)
            now = clock ? clock() : systemLocalDateTime();
        return *now;
    };
    const auto nowSeconds = [&] { return localSecondsFrom(currentTime()); };

    // This test comes first, so "-3" is read as a date (and gives 0), never as a signed number by
    // the last rule.
    if (util::containsText(text, "-")) {
        // A text that carries its own year is read as it stands; prefixing the
        // current year to it would make "2022-05-12" unreadable.
        if (containsFourDigitRun(text))
            return secondsOfDateTime(text);
        // With the current year 2023, "05-12 10:30" becomes "2023-05-12 10:30".
        return secondsOfDateTime(std::to_string(currentTime().year) + "-" + std::string(text));
    }
    // Example: "3小时前" with nowSeconds() at 100000 gives 100000 - 3 * 3600 = 89200.
    if (util::containsText(text, "天前"))
        return minusUnits(nowSeconds(), countBefore(text, "天前"), 86400);
    if (util::containsText(text, "小时前"))
        return minusUnits(nowSeconds(), countBefore(text, "小时前"), 3600);
    if (util::containsText(text, "分钟前"))
        return minusUnits(nowSeconds(), countBefore(text, "分钟前"), 60);
    // No count is read: "昨天 10:30" is simply now minus one day.
    if (util::containsText(text, "前天"))
        return nowSeconds() - 2 * 86400;
    if (util::containsText(text, "昨天"))
        return nowSeconds() - 86400;
    // A date with "/" must carry its own year: "5/12 10:30" is read as it stands, fails the
    // four-digit year and gives 0.
    if (util::containsText(text, ":")) {
        if (util::containsText(text, "/"))
            return secondsOfDateTime(text);
        // Month and day are written without padding ("2023-5-12 10:30"), which takeShortNumber
        // accepts as one or two digits.
        const LocalDateTime& today = currentTime();
        return secondsOfDateTime(std::to_string(today.year) + "-" + std::to_string(today.month) + "-"
                                 + std::to_string(today.day) + " " + std::string(text));
    }
    // Example: "2023.05.12" is read with "." as the separator; "10.5" has no four-digit year and
    // gives 0.
    if (util::containsText(text, "."))
        return secondsOfDateTime(text);
    // Plain digits are taken as seconds already, e.g. "1684000000" returns that number.
    return util::leadingDigits(text);
}

std::int64_t parseUpdateTime(std::string_view text)
{
    return parseUpdateTime(text, systemLocalDateTime);
}

} // namespace tessaro::search
