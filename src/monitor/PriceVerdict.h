#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

/// One price of an item's history as the verdict reads it: when
/// (milliseconds since the Unix epoch), how much, and on which deal site.
/// The site is viewed, not copied.
struct PriceSample {
    std::int64_t time = 0;
    double price = 0;
    std::string_view site;
};

/// What a deal's price is worth against its item's history, best first.
enum class VerdictKind {
    None,
    NewLow,       ///< "新史低": below every price of the last 90 days, 14 days or more known
    LowestInDays, ///< "近N天最低": nothing at or below it in the last N days (N at least 7)
    BelowMedian,  ///< "比中位价低X%": X % or more below the 90-day median (X at least 1)
};

/// Why a price is not believed.
enum class PriceOutlier {
    None,
    FarBelowMedian, ///< under 30 % of the item's 90-day median
    OneSite,        ///< one site's price that two other sites contradict
};

/// The verdict on one deal's price. `days` and `percent` are filled whatever
/// the kind, so that a rule can ask for a low over N days or a drop below
/// the median of its own: `days` is how many whole days back the price is the
/// lowest (see priceVerdict), `percent` how far it is below the median,
/// rounded down (0 when at or above it). An outlier has kind None, `days`
/// and `percent` 0: it is shown and marked, and takes no value rule.
struct PriceVerdict {
    VerdictKind kind = VerdictKind::None;
    int days = 0;
    int percent = 0;
    int daysKnown = 0; ///< whole days between the oldest believed price of the window and the deal
    PriceOutlier outlier = PriceOutlier::None;

    bool isOutlier() const { return outlier != PriceOutlier::None; }

    /// The verdict as a card, an alert and a push show it: "新史低",
    /// "近30天最低", "比中位价低12%", "疑似异常价" for an outlier, empty for none.
    std::string text() const;

    friend bool operator==(const PriceVerdict&, const PriceVerdict&) = default;
};

/// The span of history a verdict reads: the 90 days before the deal.
inline constexpr std::int64_t VerdictSpanMs = 90LL * 24 * 60 * 60 * 1000;
/// The history a new low needs: its oldest believed price 14 days or more before the deal.
inline constexpr int NewLowDaysKnown = 14;
/// The shortest span "近N天最低" names: a low over fewer days says little.
inline constexpr int LowestInDaysMinimum = 7;
/// A price under this percentage of the item's median is not believed.
inline constexpr int FarBelowMedianPercent = 30;
/// How near in time another site's price must be to contradict one (either side).
inline constexpr std::int64_t ContradictionSpanMs = 3LL * 24 * 60 * 60 * 1000;
/// A price is contradicted by a site whose every price near it is more than
/// this many times as high.
inline constexpr double ContradictionFactor = 2.0;

/// The verdict on `price`, seen on `site` at `at`, from its item's history
/// (any order; the item's other prices, from every site). `at` is when the
/// deal was first seen, not when it is judged: the service stores a deal's
/// price when it first sees it, and that price, taken for history, would make
/// every new low a tie with itself. The same rules in the program's
/// monitoring pass and in the service:
///
/// 1. The window: the prices above 0 seen in the 90 days before `at`
///    (at − VerdictSpanMs or later, and before `at`: a price seen at `at` or
///    later is the deal's own or came after it). An empty window gives no
///    verdict.
/// 2. Outliers of the window, left out of everything below: first each price
///    under 30 % of the window's median; then, of the prices left, each price
///    p of site S at time t when at least two sites other than S saw the item
///    within 3 days of t (either side) and every price they saw then is more
///    than twice p.
/// 3. The deal's own price is an outlier by the same two tests against the
///    believed prices before it: under 30 % of their median, or contradicted
///    by two other sites within the 3 days before `at`. An outlier gets no
///    verdict beyond the mark.
/// 4. "新史低" when the price is below every believed price (a tie is not
///    below) and the oldest of them is 14 days or more before `at`.
/// 5. Else "近N天最低" when N is 7 or more, N being the whole days from the
///    newest believed price at or below the deal's to `at` (all the days
///    known when none is).
/// 6. Else "比中位价低X%" when X, the percent below the believed prices'
///    median rounded down, is 1 or more.
PriceVerdict priceVerdict(std::span<const PriceSample> history, double price, std::string_view site, std::int64_t at);

/// The same on any history whose points have `time`, `price` and `site`
/// (the store's and the service client's price points), without copying
/// their sites.
template <typename Point>
PriceVerdict priceVerdictOf(const std::vector<Point>& history, double price, std::string_view site, std::int64_t at)
{
    std::vector<PriceSample> samples;
    samples.reserve(history.size());
    for (const Point& point : history)
        samples.push_back(PriceSample{point.time, point.price, point.site});
    return priceVerdict(samples, price, site, at);
}

} // namespace tessaro::monitor
