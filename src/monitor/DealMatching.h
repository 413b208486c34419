#pragma once

#include "controls/ControlState.h"
#include "monitor/FeedDeal.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::monitor {

/// A monitor rule as the cycle tests it: views of one monitor-list row's
/// cells (they must outlive the view), its tick as the row's state image.
struct RuleView {
    bool active = false;
    std::string_view words;
    std::string_view excludeWords;
    std::string_view minPrice;
    std::string_view maxPrice;
    std::string_view sites;
    std::string_view shops;
    std::string_view pushTarget;

    /// The view of a list row; cells the row lacks are empty.
    static RuleView of(const controls::ReportRow& row);
};

/// What the tests of one deal need besides the rule, worked out once per deal.
struct DealFacts {
    std::string_view title;      ///< the decoded title
    std::string_view siteText;   ///< the feed's site text
    std::string_view platform;   ///< classifyShopText of the shop text
    std::optional<double> price; ///< search::readPriceText of the price text; none without a digit

    /// The facts of a deal (which must outlive them): its title and site
    /// text, classifyShopText of its shop text, its price as the search
    /// filter reads it (search::readPriceText).
    static DealFacts of(const FeedDeal& deal);
};

/// Whether `needle` occurs in `haystack` as the cycle's containment tests
/// take it: never in an empty haystack, and an empty needle in every other.
bool occursIn(std::string_view haystack, std::string_view needle);

/// A rule's price bound read as a number: full-width digits count as
/// digits, the leading decimal number is taken (after leading blanks, with an
/// optional sign), and text that does not begin with one gives 0 ("１２.5元"
/// → 12.5, "¥99" → 0). A deal's price is read by search::readPriceText.
double monitorNumber(std::string_view text);

/// Whether the rule takes the deal. The first failing test decides: the rule
/// is ticked; every blank-separated piece of its words occurs in the title
/// (a leading blank or two blanks in a row give an empty piece, which occurs
/// in every non-empty title; a trailing blank gives none); no piece of its
/// filter words occurs in the title; the price is not below a set lower bound
/// nor above a set upper one (tolerance 0.0000001), and a deal without a
/// price passes both, as the search's price filter has it; its shops hold the
/// platform ("淘" or "猫" for "淘宝|天猫超市"); its sites hold the site text.
bool matchesRule(const RuleView& rule, const DealFacts& deal);

/// The tests of matchesRule, in the order it makes them.
enum class RuleTest { None, Ticked, Words, FilterWords, LowestPrice, HighestPrice, Platform, Site };

/// The first test of matchesRule that the deal fails; None when the rule
/// takes it. matchesRule is this being None.
RuleTest firstFailingTest(const RuleView& rule, const DealFacts& deal);

/// A test as a user reads it: "过滤词", "最低价", "最高价", "平台", "网站" …
std::string_view ruleTestName(RuleTest test);

/// For a failed price test, the deal's price text, the number read from it
/// and the bound it failed: "¥129 → 129 > 100", "¥5 → 5 < 10"; empty for
/// any other test.
std::string priceTestText(RuleTest test, const RuleView& rule, std::string_view priceText);

} // namespace tessaro::monitor
