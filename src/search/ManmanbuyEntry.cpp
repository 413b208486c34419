#include "search/ManmanbuyEntry.h"

#include "search/DealReferences.h"
#include "search/PageEntries.h"
#include "search/SiteId.h"
#include "util/text/RegexMatcher.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::search {

namespace manmanbuy_entry_detail {
namespace {

constexpr std::string_view SearchPath = "/Default.aspx?key=";
// "搜索" in GBK, sent as it stands: the site's own search button.
constexpr std::string_view SearchButton = "&btnSearch=%CB%D1%CB%F7";

constexpr std::string_view RegionStart = "查看是否有货";
constexpr std::string_view RegionEnd = "您的联系方式";
constexpr std::string_view EntryMarker = "<div class=\"clear";

// The entry's script call carries the deal's fields as single-quoted
// arguments; group 1 is an argument without its quotes.
constexpr std::string_view CallMarker = "uploadEvent";
constexpr std::string_view ArgumentPattern = "'(.*?)'";
constexpr int TitleArgument = 1;
constexpr int ShopArgument = 3;
constexpr int PriceArgument = 6;

} // namespace
} // namespace manmanbuy_entry_detail

std::string manmanbuySearchUrl(std::string_view siteRoot, std::string_view keyword)
{
    const std::string encoded = util::urlEncode(keyword, false, false);
    std::string url;
    url.reserve(siteRoot.size() + manmanbuy_entry_detail::SearchPath.size() + encoded.size()
                + manmanbuy_entry_detail::SearchButton.size());
    url.append(siteRoot)
        .append(manmanbuy_entry_detail::SearchPath)
        .append(encoded)
        .append(manmanbuy_entry_detail::SearchButton);
    return url;
}

ManmanbuyEntry cutManmanbuyEntry(std::string_view piece, std::string_view siteRoot, util::RegexMatcher& matcher)
{
    ManmanbuyEntry entry;
    DealItem& deal = entry.deal;

    deal.dealLink = std::string(siteRoot) + util::textBetween(piece, "href=\"", "\"");

    matcher.execute(manmanbuy_entry_detail::ArgumentPattern,
                    util::textRightOf(piece, manmanbuy_entry_detail::CallMarker));
    const int arguments = matcher.matchCount();
    // A lone argument is not taken for a title: a deal call has several.
    if (arguments >= 2)
        deal.title = matcher.subMatchText(manmanbuy_entry_detail::TitleArgument, 1);

    deal.pictureUrl = util::textBetween(piece, " src=\"", "\"");
    if (deal.pictureUrl.find("http") == std::string::npos)
        deal.pictureUrl.insert(0, "https:");

    if (arguments >= manmanbuy_entry_detail::PriceArgument)
        deal.priceText = matcher.subMatchText(manmanbuy_entry_detail::PriceArgument, 1);
    entry.timeText = util::textBetween(piece, "<p class=\"t\">", "<");
    if (arguments >= manmanbuy_entry_detail::ShopArgument)
        deal.platformText = matcher.subMatchText(manmanbuy_entry_detail::ShopArgument, 1)
                          + std::string(siteInfo(SiteId::Manmanbuy).platformSuffix);

    deal.directLink = deal.dealLink;
    decodeDealReferences(deal);
    return entry;
}

std::vector<ManmanbuyEntry> cutManmanbuyPage(std::string_view page, std::string_view siteRoot,
                                             util::RegexMatcher& matcher)
{
    const std::string region =
        util::textBetween(page, manmanbuy_entry_detail::RegionStart, manmanbuy_entry_detail::RegionEnd);
    const std::vector<std::string> pieces = util::splitText(region, manmanbuy_entry_detail::EntryMarker);
    if (pieces.size() < 3)
        return {};
    // The first piece precedes the list; the last one follows it.
    return takeDeals(pieces, 1, pieces.size() - 1, [&](const std::string& piece) -> std::optional<ManmanbuyEntry> {
        ManmanbuyEntry entry = cutManmanbuyEntry(piece, siteRoot, matcher);
        // The deal link is the root followed by the page's own link.
        if (!isDealEntry(entry.deal.title, std::string_view(entry.deal.dealLink).substr(siteRoot.size())))
            return std::nullopt;
        return entry;
    });
}

} // namespace tessaro::search
