/*
 * Tests a monitor rule, read as views of a list row's cells, against the facts of one feed deal
 * that were worked out in advance. RuleView::of and DealFacts::of build the two inputs once,
 * firstFailingTest runs the tests in a fixed order and stops at the first failure, and
 * matchesRule, ruleTestName and priceTestText read its result. Containment always goes through
 * occursIn and price bounds through monitorNumber, so the word, shop and site tests share one
 * notion of "occurs".
 */
#include "monitor/DealMatching.h"

#include "monitor/MonitorEntry.h"
#include "search/PriceFilter.h"
#include "search/PriceText.h"

#include <cstring>
#include <string>

namespace tessaro::monitor {

namespace {

constexpr double Tolerance = 0.0000001;

// Calls `test` with every blank-separated piece of `text`, stopping at the
// first piece for which it returns false; returns whether none did. An empty
// text has no piece; a trailing blank adds none.
template <typename Test>
bool everyPiece(std::string_view text, Test test)
{
    std::size_t start = 0;
    // Pieces split at each single blank, so "a  b" gives "a", "" and "b"; with a trailing blank,
    // start reaches the size and the loop ends, so "a " gives only "a".
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        if (!test(text.substr(start, end - start)))
            return false;
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return true;
}

} // namespace

RuleView RuleView::of(const controls::ReportRow& row)
{
    // A row with fewer cells than the column gives an empty view rather than reading past the end;
    // every other view points into the row's own strings.
    const auto cell = [&row](int column) -> std::string_view {
        const auto at = static_cast<std::size_t>(column);
        return at < row.cells.size() ? std::string_view(row.cells[at]) : std::string_view();
    };
    RuleView rule;
    rule.active = row.stateImage != 0;
    rule.words = cell(WordsColumn);
    rule.excludeWords = cell(ExcludeWordsColumn);
    rule.minPrice = cell(MinPriceColumn);
    rule.maxPrice = cell(MaxPriceColumn);
    rule.sites = cell(SitesColumn);
    rule.shops = cell(ShopsColumn);
    rule.pushTarget = cell(PushTargetColumn);
    return rule;
}

DealFacts DealFacts::of(const FeedDeal& deal)
{
    return {deal.title, deal.siteText, classifyShopText(deal.shopText), search::readPriceText(deal.priceText)};
}

bool occursIn(std::string_view haystack, std::string_view needle)
{
    // Checked first so that an empty needle, which find would place at 0, still fails on an empty
    // haystack.
    if (haystack.empty())
        return false;
    if (needle.size() < 2)
        return haystack.find(needle) != std::string_view::npos;
    // Candidates are taken at the needle's last byte: in Chinese text that is
    // a continuation byte spread over 64 values, where the first byte of a
    // character is one of a handful, so far fewer places are compared.
    const char last = needle.back();
    const std::size_t before = needle.size() - 1;
    const char* const begin = haystack.data();
    const char* const end = begin + haystack.size();
    // Starting needle.size()-1 bytes in keeps found - before inside the haystack, and a needle
    // longer than the haystack never enters the loop. For "xabc" and "bc", memchr finds 'c' at 3
    // and byte 2 matches 'b'.
    const char* at = begin + before;
    while (at < end) {
        const auto* found = static_cast<const char*>(std::memchr(at, last, static_cast<std::size_t>(end - at)));
        if (!found)
            return false;
        if (std::memcmp(found - before, needle.data(), before) == 0)
            return true;
        at = found + 1;
    }
    return false;
}

double monitorNumber(std::string_view text)
{
    // Full-width digits (U+FF10 to U+FF19, EF BC 90 to EF BC 99 in UTF-8)
    // become ASCII digits; only a text that holds one needs a copy.
    if (text.find("\xEF\xBC") == std::string_view::npos)
        return search::numberFromText(text);
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The i + 2 bound makes sure all three bytes exist; any other EF BC sequence is copied as
        // it is.
        if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBC) {
            const auto last = static_cast<unsigned char>(text[i + 2]);
            if (last >= 0x90 && last <= 0x99) {
                ascii.push_back(static_cast<char>('0' + (last - 0x90)));
                i += 2;
                continue;
            }
        }
        ascii.push_back(text[i]);
    }
    return search::numberFromText(ascii);
}

RuleTest firstFailingTest(const RuleView& rule, const DealFacts& deal)
{
    if (!rule.active)
        return RuleTest::Ticked;
    if (!everyPiece(rule.words, [&](std::string_view word) { return occursIn(deal.title, word); }))
        return RuleTest::Words;
    if (!everyPiece(rule.excludeWords, [&](std::string_view word) { return !occursIn(deal.title, word); }))
        return RuleTest::FilterWords;
    if (deal.price) {
        // The tolerance lets a price a hair below the bound pass: 9.99999999 against a minimum of
        // 10 differs by -0.00000001, which is above -0.0000001.
        if (!rule.minPrice.empty() && *deal.price - monitorNumber(rule.minPrice) < -Tolerance)
            return RuleTest::LowestPrice;
        if (!rule.maxPrice.empty() && *deal.price - monitorNumber(rule.maxPrice) > Tolerance)
            return RuleTest::HighestPrice;
    }
    // This class passes on either character, so shops naming only one side still take the deal; an
    // empty shops cell fails every platform.
    if (deal.platform == "淘宝|天猫超市") {
        if (!occursIn(rule.shops, "淘") && !occursIn(rule.shops, "猫"))
            return RuleTest::Platform;
    } else if (!occursIn(rule.shops, deal.platform)) {
        return RuleTest::Platform;
    }
    // An empty site text is found in any non-empty sites cell, and an empty sites cell fails every
    // deal.
    return occursIn(rule.sites, deal.siteText) ? RuleTest::None : RuleTest::Site;
}

bool matchesRule(const RuleView& rule, const DealFacts& deal)
{
    return firstFailingTest(rule, deal) == RuleTest::None;
}

std::string_view ruleTestName(RuleTest test)
{
    switch (test) {
    case RuleTest::None:
        return "";
    case RuleTest::Ticked:
        return "未勾选";
    case RuleTest::Words:
        return "关键词";
    case RuleTest::FilterWords:
        return "过滤词";
    case RuleTest::LowestPrice:
        return "最低价";
    case RuleTest::HighestPrice:
        return "最高价";
    case RuleTest::Platform:
        return "平台";
    case RuleTest::Site:
        return "网站";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string priceTestText(RuleTest test, const RuleView& rule, std::string_view priceText)
{
    if (test != RuleTest::LowestPrice && test != RuleTest::HighestPrice)
        return {};
    // The price is read again from the text rather than taken from DealFacts; text with no
    // readable price gives empty text.
    const std::optional<double> price = search::readPriceText(priceText);
    if (!price)
        return {};
    const bool lowest = test == RuleTest::LowestPrice;
    const double bound = monitorNumber(lowest ? rule.minPrice : rule.maxPrice);
    return std::string(priceText) + " → " + search::priceNumberText(*price) + (lowest ? " < " : " > ")
         + search::priceNumberText(bound);
}

} // namespace tessaro::monitor
