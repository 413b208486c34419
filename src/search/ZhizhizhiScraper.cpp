#include "search/ZhizhizhiScraper.h"

#include "util/text/TextCutting.h"

namespace tessaro::search {

namespace zhizhizhi_scraper_detail {
namespace {

constexpr ListSiteLayout Layout{
    SiteId::Zhizhizhi, "ZhizhizhiHost", "/?s_type=all&s=",        "的结果</span><",
    "</body>",         "post_item_img", PriceBoundsRead::PerDeal,
};

} // namespace
} // namespace zhizhizhi_scraper_detail

ZhizhizhiScraper::ZhizhizhiScraper() : ListPageScraper(zhizhizhi_scraper_detail::Layout)
{
}

ListEntry ZhizhizhiScraper::cutEntry(std::string_view piece, std::string_view) const
{
    using util::removeBlanks;
    using util::textBetween;

    ListEntry entry;
    DealItem& deal = entry.deal;
    deal.dealLink = textBetween(piece, "href=\"", "\"");
    deal.title = textBetween(piece, "alt=\"", "\"");
    // The leading blank keeps the marker off attributes such as data-src.
    deal.pictureUrl = textBetween(piece, " src=\"", "\"");
    deal.priceText = removeBlanks(textBetween(piece, "dprice\">", "<"));
    // The excerpt's opening tag may carry further attributes: its text is what
    // follows the tag's closing ">".
    deal.description = util::textRightOf(removeBlanks(textBetween(piece, "excerpt_text\"", "<")), ">");
    entry.timeText = textBetween(piece, "\"date\">", "<");
    deal.platformText = textBetween(piece, "\"tag\">", "<");
    deal.platformText += siteInfo(SiteId::Zhizhizhi).platformSuffix;
    deal.directLink = removeBlanks(textBetween(textBetween(piece, "get_deal_go dib", "去购买"), "href=\"", "\""));
    return entry;
}

} // namespace tessaro::search
