#include "search/MeidebiScraper.h"

#include "util/text/TextCutting.h"

namespace tessaro::search {

namespace meidebi_scraper_detail {
namespace {

constexpr ListSiteLayout Layout{
    SiteId::Meidebi,          "MeidebiHost",
    "/Search?keyword=",       "全部优惠",
    "查看更多</a>",           "<div class=\"fl pic ct-img",
    PriceBoundsRead::PerDeal,
};

// "京东" or "京东-数码": the shop name, then the deal's tag when it has one.
// Both are the texts of links, so each is what follows the last ">".
std::string platformOf(std::string_view piece)
{
    const std::string tag = util::textBetween(piece, "tags\">", "</a>");
    std::string platform = util::textRightOf(util::textBetween(piece, "gray9", "</a>"), ">");
    if (!tag.empty())
        platform.append("-").append(util::textRightOf(tag, ">"));
    platform += siteInfo(SiteId::Meidebi).platformSuffix;
    return platform;
}

} // namespace
} // namespace meidebi_scraper_detail

MeidebiScraper::MeidebiScraper() : ListPageScraper(meidebi_scraper_detail::Layout)
{
}

ListEntry MeidebiScraper::cutEntry(std::string_view piece, std::string_view) const
{
    using util::removeBlanks;
    using util::textBetween;

    ListEntry entry;
    DealItem& deal = entry.deal;
    deal.dealLink = textBetween(piece, "href=\"", "\"");
    deal.title = textBetween(piece, "alt=\"", "\"");
    // The site writes picture addresses without a scheme ("//host/path").
    deal.pictureUrl = "https:" + textBetween(piece, "src=\"", "\"");
    deal.priceText = removeBlanks(textBetween(piece, "red price\">", "<"));
    deal.description = removeBlanks(textBetween(piece, "desc\">", "<"));
    entry.timeText = textBetween(piece, "createtime\">", "<");
    deal.platformText = meidebi_scraper_detail::platformOf(piece);
    deal.directLink = "https:" + textBetween(textBetween(piece, "阅读全文", "直达链接"), "href=\"", "\"");
    return entry;
}

} // namespace tessaro::search
