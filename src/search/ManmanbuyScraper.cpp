#include "search/ManmanbuyScraper.h"

#include "app/ControlState.h"
#include "app/Settings.h"
#include "search/ManmanbuyEntry.h"
#include "search/PlatformFilter.h"
#include "search/PriceFilter.h"
#include "search/UpdateTime.h"
#include "util/http/HttpClient.h"
#include "util/text/RegexMatcher.h"

#include <utility>

namespace tessaro::search {

namespace {

constexpr std::string_view KeywordBox = "编辑框搜索词";
constexpr std::string_view PriceSwitch = "选择框筛选价格";
constexpr std::string_view LowerPriceBox = "编辑框价格1";
constexpr std::string_view UpperPriceBox = "编辑框价格2";

// Both boxes are read when the deal reaches the filter, so an edit during the
// search applies to the deals that follow. An empty lower bound is written
// back as "0" so the user sees what the deal was held to.
bool passesPriceBoxes(std::string_view priceText, ScrapeContext& context)
{
    if (!context.controls.isChecked(PriceSwitch))
        return true;
    const std::string lower = context.controls.text(LowerPriceBox);
    if (lower.empty())
        context.writableControls.setText(LowerPriceBox, "0");
    const std::string upper = context.controls.text(UpperPriceBox);
    return passesPriceFilter(priceText, lower.empty() ? std::string_view("0") : std::string_view(lower), upper);
}

} // namespace

void ManmanbuyScraper::run(ScrapeContext& context)
{
    util::RegexMatcher matcher;
    const std::string siteRoot = context.settings.manmanbuyHost().root();
    const std::string url = manmanbuySearchUrl(siteRoot, context.controls.text(KeywordBox));

    if (context.stop.stop_requested())
        return;
    const util::PageReply reply = util::fetchPage(url, {}, context.stop);
    std::vector<ManmanbuyEntry> entries = cutManmanbuyPage(reply.text, siteRoot, matcher);

    for (ManmanbuyEntry& entry : entries) {
        if (context.stop.stop_requested())
            return;
        // This site filters by platform first; both run before any request for the entry.
        if (!passesPlatformFilter(entry.deal.platformText, context.controls))
            continue;
        if (!passesPriceBoxes(entry.deal.priceText, context))
            continue;

        entry.deal.pictureBytes = util::fetchData(entry.deal.pictureUrl, {}, context.stop).body;
        if (context.stop.stop_requested())
            return;

        DealHandOver handOver;
        handOver.deal = std::move(entry.deal);
        handOver.completeUnderLock = [timeText = std::move(entry.timeText)](DealItem& deal) {
            deal.updateTime = parseUpdateTime(timeText);
        };
        if (!context.sink.handOver(std::move(handOver)))
            return;
    }
}

} // namespace tessaro::search
