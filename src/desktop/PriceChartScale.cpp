#include "desktop/PriceChartScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

namespace tessaro::desktop {

namespace {

constexpr std::int64_t Minute = 60'000;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// Room left around the data before the range is widened to whole ticks, as
// a share of the data's span.
constexpr double PadShare = 0.06;
// The most tick intervals an axis gets, by the width of its labels; beyond
// it labels crowd each other.
constexpr int MaxPriceIntervals = 6;
constexpr int MaxShortTimeIntervals = 10; // "14:00", "12-03"
constexpr int MaxLongTimeIntervals = 5;   // "12-03 14:00", "2026-12-03"

// A range on whole multiples of `step`: ticks from first * step to
// last * step.
struct Snapped {
    double step;
    std::int64_t first;
    std::int64_t last;

    double min() const { return static_cast<double>(first) * step; }
    double max() const { return static_cast<double>(last) * step; }
    int intervals() const { return static_cast<int>(last - first); }
};

// Whether [low, high] keeps its clearance from both ends of [min, max].
bool clear(double low, double high, double min, double max)
{
    const double room = PointClearance * (max - min);
    return low - min >= room && max - high >= room;
}

// `low`..`high` (the data) on ticks `step` apart: padded, widened to
// `minSpan` around its middle, and widened by whole steps until every point
// keeps its clearance. With `aboveZero` (and data above zero) no tick lies
// below zero; the caller lets the axis reach a little below its first tick
// where a point near zero needs the room.
Snapped snap(double low, double high, double minSpan, double step, bool aboveZero)
{
    double a = low;
    double b = high;
    if (b - a < minSpan) {
        const double middle = a / 2 + b / 2;
        a = middle - minSpan / 2;
        b = middle + minSpan / 2;
    }
    const double pad = (b - a) * PadShare;
    Snapped range{step, static_cast<std::int64_t>(std::floor((a - pad) / step)),
                  static_cast<std::int64_t>(std::ceil((b + pad) / step))};
    if (range.last == range.first)
        ++range.last;
    // Each widening makes the room wanted larger too, but by less than the
    // step it adds, so this ends within a few rounds.
    for (int round = 0; round < 8 && !clear(low, high, range.min(), range.max()); ++round) {
        const double room = PointClearance * (range.max() - range.min());
        if (low - range.min() < room)
            --range.first;
        if (range.max() - high < room)
            ++range.last;
    }
    if (aboveZero && range.first < 0 && low > 0)
        range.first = 0;
    return range;
}

// The first of `steps` (ascending) that spans the data in at most
// `maxIntervals` intervals and is `acceptable`; nothing when none is.
template <typename Acceptable>
std::optional<Snapped> fit(double low, double high, double minSpan, const std::vector<double>& steps, int maxIntervals,
                           bool aboveZero, Acceptable acceptable)
{
    for (const double step : steps) {
        const Snapped range = snap(low, high, minSpan, step, aboveZero);
        if (range.intervals() <= maxIntervals && acceptable(range))
            return range;
    }
    return std::nullopt;
}

// The first of `steps` that spans the data in at most `maxIntervals`
// intervals; the last when none does.
Snapped fit(double low, double high, double minSpan, const std::vector<double>& steps, int maxIntervals,
            bool aboveZero = false)
{
    const auto range = fit(low, high, minSpan, steps, maxIntervals, aboveZero, [](const Snapped&) { return true; });
    return range ? *range : snap(low, high, minSpan, steps.back(), aboveZero);
}

// 1, 2 and 5 times the powers of ten around what MaxPriceIntervals intervals
// of `span` would need.
std::vector<double> roundSteps(double span)
{
    const double raw = span / MaxPriceIntervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    std::vector<double> steps;
    for (const double decade : {power / 10, power, power * 10, power * 100})
        for (const double unit : {1.0, 2.0, 5.0})
            steps.push_back(unit * decade);
    return steps;
}

PriceScale priceScale(std::span<const client::PricePoint> points)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const client::PricePoint& point : points) {
        if (!std::isfinite(point.price))
            continue;
        low = std::min(low, point.price);
        high = std::max(high, point.price);
    }
    if (low > high)
        low = high = 0;
    // A tenth of the price, at least ¥1: one price gets a few distinct
    // ticks around it, and a small change on a dear item is not blown up to
    // fill the chart.
    const double minSpan = std::max(1.0, std::abs(high) / 10);
    const double span = std::max(minSpan, high - low);
    const Snapped range = fit(low, high, minSpan, roundSteps(span * (1 + 2 * PadShare)), MaxPriceIntervals, true);
    PriceScale scale;
    scale.step = range.step;
    scale.firstTick = range.min();
    scale.min = range.min();
    scale.max = range.max();
    scale.tickCount = range.intervals() + 1;
    // A price near zero (a ¥0.01 slip among ¥100 prices) would sit on the
    // zero line, its marker cut in half: the axis reaches just far enough
    // below zero, with no tick there.
    if (!clear(low, high, scale.min, scale.max))
        scale.min = std::min(scale.min, (low - PointClearance * scale.max) / (1 - PointClearance));
    // As many decimals as the step has: 0.5 -> 1, 0.05 -> 2.
    if (range.step < 1)
        scale.decimals = static_cast<int>(std::ceil(-std::log10(range.step) - 1e-9));
    return scale;
}

TimeScale timeScale(std::span<const client::PricePoint> points, std::int64_t utcOffsetMs)
{
    const auto [first, last] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.time < b.time;
    });
    // Ticks fall on whole local hours and days: the range is found on the
    // local clock and shifted back.
    const double low = static_cast<double>(first->time + utcOffsetMs);
    const double high = static_cast<double>(last->time + utcOffsetMs);
    TimeScale scale;
    Snapped range{};
    if (high - low <= static_cast<double>(Day)) {
        std::vector<double> steps;
        for (const std::int64_t step : {5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute, Hour, 2 * Hour, 3 * Hour,
                                        4 * Hour, 6 * Hour, 12 * Hour})
            steps.push_back(static_cast<double>(step));
        // Hours alone name every tick apart while the range stays within a
        // day; past it (points a whole day apart) the ticks carry the date.
        const auto withinDay = fit(low, high, static_cast<double>(Hour), steps, MaxShortTimeIntervals, false,
                                   [](const Snapped& r) { return r.max() - r.min() < static_cast<double>(Day); });
        range = withinDay ? *withinDay : fit(low, high, static_cast<double>(Hour), steps, MaxLongTimeIntervals);
        scale.labels = withinDay ? TimeLabels::HourMinute : TimeLabels::DayHourMinute;
    } else {
        std::vector<double> steps;
        for (const std::int64_t days : {1, 2, 7, 14, 28, 56, 91, 182, 364, 728})
            steps.push_back(static_cast<double>(days * Day));
        // Within a year no two days have the same month and day.
        const auto withinYear = fit(low, high, 0, steps, MaxShortTimeIntervals, false, [](const Snapped& r) {
            return r.max() - r.min() < static_cast<double>(365 * Day);
        });
        range = withinYear ? *withinYear : fit(low, high, 0, steps, MaxLongTimeIntervals);
        scale.labels = withinYear ? TimeLabels::MonthDay : TimeLabels::YearMonthDay;
    }
    scale.step = static_cast<std::int64_t>(range.step);
    scale.min = range.first * scale.step - utcOffsetMs;
    scale.max = range.last * scale.step - utcOffsetMs;
    scale.tickCount = range.intervals() + 1;
    return scale;
}

} // namespace

PriceChartScale priceChartScale(std::span<const client::PricePoint> points, std::int64_t utcOffsetMs)
{
    if (points.empty())
        return {};
    return {priceScale(points), timeScale(points, utcOffsetMs)};
}

std::vector<std::string> priceTickLabels(const PriceScale& scale)
{
    std::vector<std::string> labels;
    for (int tick = 0; tick < scale.tickCount; ++tick) {
        char text[64];
        const int length =
            std::snprintf(text, sizeof text, "%.*f", scale.decimals, scale.firstTick + tick * scale.step);
        labels.emplace_back(text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
    }
    return labels;
}

std::vector<std::string> timeTickLabels(const TimeScale& scale, std::int64_t utcOffsetMs)
{
    const char* format = "%H:%M";
    switch (scale.labels) {
    case TimeLabels::HourMinute:
        break;
    case TimeLabels::DayHourMinute:
        format = "%m-%d %H:%M";
        break;
    case TimeLabels::MonthDay:
        format = "%m-%d";
        break;
    case TimeLabels::YearMonthDay:
        format = "%Y-%m-%d";
        break;
    }
    std::vector<std::string> labels;
    for (int tick = 0; tick < scale.tickCount; ++tick) {
        const std::int64_t local = scale.min + tick * scale.step + utcOffsetMs;
        const std::time_t seconds = static_cast<std::time_t>(local / 1000 - (local % 1000 < 0 ? 1 : 0));
        std::tm fields{};
        gmtime_r(&seconds, &fields);
        char text[32];
        labels.emplace_back(text, std::strftime(text, sizeof text, format, &fields));
    }
    return labels;
}

} // namespace tessaro::desktop
