#pragma once

#include "client/PriceHistory.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaro::desktop {

/// How the ticks of the time axis are labelled.
enum class TimeLabels {
    HourMinute,    ///< "14:00": the range is shorter than a day
    DayHourMinute, ///< "12-03 14:00": hours over a range of a day or more
    MonthDay,      ///< "12-03": whole days
    YearMonthDay,  ///< "2026-12-03": whole days over a year or more
};

/// The price axis from `min` to `max`: `tickCount` ticks `step` apart from
/// `firstTick` (which is `min` unless the axis reaches a little below zero to
/// keep a point near zero clear of its edge), each label printed with
/// `decimals` digits after the point.
struct PriceScale {
    double min = 0;
    double max = 0;
    double firstTick = 0;
    double step = 0;
    int tickCount = 0;
    int decimals = 0;
};

/// The time axis in milliseconds since the Unix epoch: evenly spaced ticks
/// from `min` to `max`, `step` apart, on whole local minutes, hours or days.
struct TimeScale {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 0;
    int tickCount = 0;
    TimeLabels labels = TimeLabels::HourMinute;
};

struct PriceChartScale {
    PriceScale price;
    TimeScale time;
};

/// How far inside the axes' ends every point stays, as a share of the
/// axis' length, so that no marker is cut by the plot area's edge.
inline constexpr double PointClearance = 0.04;

/// The axes of a price chart for `points` (at least one): each range padded
/// around the data and widened to whole ticks, with at most a handful of
/// ticks whose labels all differ. One price still gets a readable axis (a
/// span of a tenth of the price, at least ¥1); the time axis counts hours
/// when the points lie within a day of each other and days otherwise.
/// `utcOffsetMs` is the local time zone's offset from UTC, so that ticks
/// fall on whole local hours and midnights. No price tick lies below zero.
PriceChartScale priceChartScale(std::span<const client::PricePoint> points, std::int64_t utcOffsetMs);

/// The labels of the price ticks, lowest first, as the chart prints them.
std::vector<std::string> priceTickLabels(const PriceScale& scale);

/// The labels of the time ticks, earliest first, as the chart prints them
/// in a zone `utcOffsetMs` from UTC.
std::vector<std::string> timeTickLabels(const TimeScale& scale, std::int64_t utcOffsetMs);

} // namespace tessaro::desktop
