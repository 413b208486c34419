#include "search/JuchaozhiEntry.h"

#include "search/DealReferences.h"
#include "search/PageEntries.h"
#include "search/SiteId.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::search {

namespace juchaozhi_entry_detail {
namespace {

constexpr std::string_view SearchPath = "/index_search.jsp/index_search.jsp?pageSize=20&section=0&q=";

constexpr std::string_view RegionStart = "art-list box-cont";
constexpr std::string_view RegionEnd = "爆料列表 end";
// The closing quote keeps the list's own class ("art-list") from counting as an entry.
constexpr std::string_view EntryMarker = "<div class=\"art\"";
// The page gives its links and pictures without a scheme.
constexpr std::string_view LinkScheme = "https:";

} // namespace
} // namespace juchaozhi_entry_detail

std::string juchaozhiSearchUrl(std::string_view siteRoot, std::string_view keyword)
{
    const std::string encoded = util::urlEncode(keyword, false, true);
    std::string url;
    url.reserve(siteRoot.size() + juchaozhi_entry_detail::SearchPath.size() + encoded.size());
    url.append(siteRoot).append(juchaozhi_entry_detail::SearchPath).append(encoded);
    return url;
}

JuchaozhiEntry cutJuchaozhiEntry(std::string_view piece)
{
    JuchaozhiEntry entry;
    DealItem& deal = entry.deal;

    deal.dealLink = std::string(juchaozhi_entry_detail::LinkScheme) + util::textBetween(piece, "href=\"", "\"");
    deal.title = util::textBetween(piece, "\"txt\">", "<");
    deal.pictureUrl = std::string(juchaozhi_entry_detail::LinkScheme) + util::textBetween(piece, "src=\"", "\"");
    deal.priceText = util::removeBlanks(util::textBetween(piece, "\"red\">", "<"));
    deal.description = util::removeBlanks(util::textBetween(piece, "<body>", "</body>"));
    entry.timeText = util::textBetween(piece, "\"time\">", "<");
    // The shop name is the link text after the class attribute and whatever
    // markup follows it.
    deal.platformText = util::textRightOf(util::removeBlanks(util::textBetween(piece, "\"fc-blue\"", "</a>")), ">")
                      + std::string(siteInfo(SiteId::Juchaozhi).platformSuffix);
    deal.directLink = deal.dealLink;
    decodeDealReferences(deal);
    return entry;
}

std::vector<JuchaozhiEntry> cutJuchaozhiPage(std::string_view page)
{
    const std::string region =
        util::textBetween(page, juchaozhi_entry_detail::RegionStart, juchaozhi_entry_detail::RegionEnd);
    const std::vector<std::string> pieces = util::splitText(region, juchaozhi_entry_detail::EntryMarker);
    // The first piece precedes the first entry.
    return takeDeals(pieces, 1, pieces.size(), [](const std::string& piece) -> std::optional<JuchaozhiEntry> {
        JuchaozhiEntry entry = cutJuchaozhiEntry(piece);
        // The deal link is "https:" followed by the page's own link.
        const std::string_view pageLink =
            std::string_view(entry.deal.dealLink).substr(juchaozhi_entry_detail::LinkScheme.size());
        if (!isDealEntry(entry.deal.title, pageLink))
            return std::nullopt;
        return entry;
    });
}

} // namespace tessaro::search
