#include "search/ShenmezhidemaiScraper.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/PlatformFilter.h"
#include "search/PriceFilter.h"
#include "search/ResultPageFailure.h"
#include "search/SearchCriteria.h"
#include "search/ShenmezhidemaiDealPage.h"
#include "search/ShenmezhidemaiEntry.h"
#include "search/UpdateTime.h"
#include "util/http/HttpClient.h"
#include "util/text/RegexMatcher.h"
#include "util/text/UrlCoding.h"

#include <utility>

namespace tessaro::search {

namespace {

// The site serves its full result list to a desktop browser only.
constexpr std::string_view BrowserAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";

} // namespace

std::string ShenmezhidemaiScraper::resultPageUrl(std::string_view siteRoot, std::string_view encodedKeyword, int page)
{
    std::string url(siteRoot);
    url += "/?c=home&s=";
    url += encodedKeyword;
    url += "&v=b&mx_v=a&p=";
    url += std::to_string(page);
    return url;
}

void ShenmezhidemaiScraper::run(ScrapeContext& context)
{
    const std::stop_token& stop = context.stop;
    const controls::ControlState& controls = context.controls;

    // One matcher per pattern, so each is compiled once per search; all of
    // them belong to this worker's thread, completeUnderLock included.
    util::RegexMatcher timeMatcher;
    util::RegexMatcher linkMatcher;
    util::RegexMatcher tagMatcher;

    const std::string keyword = util::urlEncode(controls.text(controls::KeywordBox), false, true);
    // The bounds are read once; an empty lower bound becomes "0" in this copy
    // only, the box itself stays as the user left it.
    PriceBounds bounds = readPriceBounds(controls);
    if (bounds.lower.empty())
        bounds.lower.push_back('0');
    const std::string& lower = bounds.lower;
    const std::string& upper = bounds.upper;
    const std::string root = context.settings.shenmezhidemaiHost().root();

    util::PageOptions pageOptions;
    pageOptions.extraHeaders = std::string(BrowserAgent);

    int kept = 0;
    for (int page = 1; page <= ResultPages; ++page) {
        if (stop.stop_requested())
            return;
        const util::PageReply reply = util::fetchPage(resultPageUrl(root, keyword, page), pageOptions, stop);
        if (stop.stop_requested())
            return;
        // The first page that fails says why; later pages are still tried.
        if (context.failure.empty())
            context.failure = resultPageFailure(reply);

        for (ShenmezhidemaiEntry& entry : cutShenmezhidemaiResultPage(reply.text, timeMatcher)) {
            if (controls.isChecked(controls::PriceSwitch) && !passesPriceFilter(entry.priceText, lower, upper))
                continue;
            if (!passesPlatformFilter(entry.platformText, controls))
                continue;

            const util::PageReply dealReply = util::fetchPage(entry.dealLink, pageOptions, stop);
            if (stop.stop_requested())
                return;
            ShenmezhidemaiDealPage dealPage = ShenmezhidemaiDealPage::fromPage(dealReply.text, linkMatcher);
            // Past the cap the deal is dropped and ends its page; its own page
            // has been read all the same.
            if (++kept > MaxKeptDeals)
                break;

            util::DataOptions pictureOptions;
            pictureOptions.methodCode = util::Get;
            util::DataReply picture = util::fetchData(entry.pictureUrl, pictureOptions, stop);
            if (stop.stop_requested())
                return;

            DealHandOver handOver;
            DealItem& deal = handOver.deal;
            deal.title = std::move(entry.title);
            deal.priceText = std::move(entry.priceText);
            deal.platformText = std::move(entry.platformText);
            deal.dealLink = std::move(entry.dealLink);
            deal.directLink = std::move(entry.directLink);
            deal.pictureUrl = std::move(entry.pictureUrl);
            deal.pictureBytes = std::move(picture.body);
            handOver.completeUnderLock =
                [&tagMatcher, dealPage = std::move(dealPage), timeText = std::move(entry.timeText)](DealItem& item) {
                    dealPage.completeDeal(item, tagMatcher);
                    item.updateTime = parseUpdateTime(timeText);
                };
            if (!context.sink.handOver(std::move(handOver)))
                return;
        }
    }
}

} // namespace tessaro::search
