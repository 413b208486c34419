/*
 * Cuts one entry of the 白菜哦 result page into a deal's fields. The fetch, the region cutting, the
 * filtering and the delivery are left to ListPageScraper.
 */
#include "search/BaicaioScraper.h"

#include "util/text/TextCutting.h"

namespace tessaro::search {

namespace baicaio_scraper_detail {
namespace {

// The site's identity, the settings key of its host, the search path and the markers that bound
// the result region and split it into entries. AtStart makes run read the price bounds once,
// before the fetch.
constexpr ListSiteLayout Layout{
    SiteId::Baicaio, "BaicaioHost",       "/search-index?q=",       "--右边列表start--",
    "--右边内容end", "瀑布流样式start--", PriceBoundsRead::AtStart,
};

} // namespace
} // namespace baicaio_scraper_detail

BaicaioScraper::BaicaioScraper() : ListPageScraper(baicaio_scraper_detail::Layout)
{
}

ListEntry BaicaioScraper::cutEntry(std::string_view piece, std::string_view siteRoot) const
{
    using util::removeBlanks;
    using util::textBetween;

    ListEntry entry;
    DealItem& deal = entry.deal;
    deal.dealLink = textBetween(piece, "href=\"", "\"");
    deal.title = textBetween(piece, "title=\"", "\"");
    deal.pictureUrl = textBetween(piece, "src=\"", "\"");
    deal.priceText = removeBlanks(textBetween(piece, "fc-red price layui-elip\">", "<"));
    entry.timeText = textBetween(piece, "fr font-10\">", "<");
    // The shop name keeps the blanks the site puts around it.
    deal.platformText = textBetween(piece, "hover-underline\">", "<");
    deal.platformText += siteInfo(SiteId::Baicaio).platformSuffix;

    // Cutting the buy block first keeps the piece's earlier href, the deal link, from matching.
    const std::string buyBlock = textBetween(piece, "查看详情", "去购买");
    deal.directLink.reserve(siteRoot.size() + 1 + buyBlock.size());
    // The relative href is joined to the root with a slash: root R and href go/1 give R/go/1.
    deal.directLink.append(siteRoot).append("/").append(textBetween(buyBlock, "href=\"", "\""));
    return entry;
}

} // namespace tessaro::search
