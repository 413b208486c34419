#include "monitor/PriceVerdict.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::monitor {

namespace {

constexpr std::int64_t DayMs = 24LL * 60 * 60 * 1000;

// The median of `prices` (reordered; not empty): the middle one, or the mean
// of the two middle ones.
double medianOf(std::vector<double>& prices)
{
    const std::size_t middle = prices.size() / 2;
    std::nth_element(prices.begin(), prices.begin() + static_cast<std::ptrdiff_t>(middle), prices.end());
    const double upper = prices[middle];
    if (prices.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(prices.begin(), prices.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double medianPrice(std::span<const PriceSample> samples)
{
    std::vector<double> prices;
    prices.reserve(samples.size());
    for (const PriceSample& sample : samples)
        prices.push_back(sample.price);
    return medianOf(prices);
}

// Whether `price` of `site` at `time` is contradicted by the prices of
// `samples` (oldest first) within ContradictionSpanMs of `time`: two or more
// other sites saw the item then, and every price they saw is more than
// ContradictionFactor times `price`.
bool contradicted(double price, std::string_view site, std::int64_t time, std::span<const PriceSample> samples)
{
    const auto first = std::lower_bound(samples.begin(), samples.end(), time - ContradictionSpanMs,
                                        [](const PriceSample& s, std::int64_t t) { return s.time < t; });
    std::string_view otherSite;
    bool twoSites = false;
    for (auto it = first; it != samples.end() && it->time <= time + ContradictionSpanMs; ++it) {
        if (it->site == site)
            continue;
        if (it->price <= ContradictionFactor * price)
            return false;
        if (otherSite.empty())
            otherSite = it->site;
        else if (it->site != otherSite)
            twoSites = true;
    }
    return twoSites;
}

// Whether `price` is under FarBelowMedianPercent of `median`; multiplied out,
// so that a price of exactly 30 % is not taken for one below it by rounding.
bool farBelow(double price, double median)
{
    return price * 100 < median * FarBelowMedianPercent;
}

int wholeDays(std::int64_t span)
{
    return static_cast<int>(span / DayMs);
}

} // namespace

std::string PriceVerdict::text() const
{
    if (isOutlier())
        return "疑似异常价";
    switch (kind) {
    case VerdictKind::NewLow:
        return "新史低";
    case VerdictKind::LowestInDays:
        return "近" + std::to_string(days) + "天最低";
    case VerdictKind::BelowMedian:
        return "比中位价低" + std::to_string(percent) + "%";
    case VerdictKind::None:
        break;
    }
    return {};
}

PriceVerdict priceVerdict(std::span<const PriceSample> history, double price, std::string_view site, std::int64_t at)
{
    PriceVerdict verdict;
    if (!std::isfinite(price) || price <= 0)
        return verdict;

    // The window, oldest first.
    std::vector<PriceSample> window;
    window.reserve(history.size());
    for (const PriceSample& sample : history) {
        if (sample.time >= at - VerdictSpanMs && sample.time < at && std::isfinite(sample.price) && sample.price > 0)
            window.push_back(sample);
    }
    if (window.empty())
        return verdict;
    std::stable_sort(window.begin(), window.end(),
                     [](const PriceSample& a, const PriceSample& b) { return a.time < b.time; });

    // The believed prices: the window without the prices far below its
    // median, then without those two other sites contradict (a bogus price
    // of another site neither contradicts nor confirms).
    const double windowMedian = medianPrice(window);
    std::erase_if(window, [&](const PriceSample& sample) { return farBelow(sample.price, windowMedian); });
    // No price can be contradicted when none is more than twice another.
    double highest = 0;
    for (const PriceSample& sample : window)
        highest = std::max(highest, sample.price);
    std::vector<PriceSample> believed;
    believed.reserve(window.size());
    for (const PriceSample& sample : window) {
        if (highest <= ContradictionFactor * sample.price
            || !contradicted(sample.price, sample.site, sample.time, window))
            believed.push_back(sample);
    }
    if (believed.empty())
        return verdict;

    const double median = medianPrice(believed);
    if (farBelow(price, median)) {
        verdict.outlier = PriceOutlier::FarBelowMedian;
        return verdict;
    }
    // Prices after the deal are out of the window already, so the span
    // checked here is the 3 days before it.
    if (contradicted(price, site, at, believed)) {
        verdict.outlier = PriceOutlier::OneSite;
        return verdict;
    }

    verdict.daysKnown = wholeDays(at - believed.front().time);
    std::int64_t lowSince = believed.front().time;
    bool matched = false; // some believed price is at or below the deal's
    for (auto it = believed.rbegin(); it != believed.rend(); ++it) {
        if (it->price <= price) {
            lowSince = it->time;
            matched = true;
            break;
        }
    }
    verdict.days = wholeDays(at - lowSince);
    const double below = (median - price) / median * 100;
    // A hair of rounding must not turn 12 % into 11 %.
    verdict.percent = below > 0 ? static_cast<int>(std::floor(below + 1e-9)) : 0;

    if (!matched && verdict.daysKnown >= NewLowDaysKnown)
        verdict.kind = VerdictKind::NewLow;
    else if (verdict.days >= LowestInDaysMinimum)
        verdict.kind = VerdictKind::LowestInDays;
    else if (verdict.percent >= 1)
        verdict.kind = VerdictKind::BelowMedian;
    return verdict;
}

} // namespace tessaro::monitor
