#include "search/ShenmezhidemaiDealPage.h"

#include "util/text/CharacterReferences.h"
#include "util/text/RegexMatcher.h"
#include "util/text/TextCutting.h"

#include <algorithm>

namespace tessaro::search {

namespace {

constexpr std::string_view TagPattern = "<.*?>";
constexpr std::size_t CouponSlots = 4;

std::string withoutCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        else
            out += text[i];
    }
    return out;
}

} // namespace

std::string shenmezhidemaiDescriptionRegion(std::string_view page)
{
    // Deals written by the site's editors open their text with "爆料原文："; the
    // others only have the block's own tag.
    constexpr std::string_view reportedStart = "爆料原文：";
    const std::string_view start =
        page.find(reportedStart) != std::string_view::npos ? reportedStart : std::string_view("baoliao-block\">");
    std::string region = withoutCrLf(util::textBetween(page, start, "<!--编辑器输出内容end-->"));
    // The block closes with comments and the closing tags of its wrappers.
    if (region.find("<!-- ") != std::string::npos)
        region = util::textLeftOf(region, "<!-- ", true);
    return util::textLeftOf(region, "</div>", true);
}

std::string shenmezhidemaiDescription(std::string_view region, util::RegexMatcher& tagMatcher)
{
    std::string text = util::removeBlanks(region);
    tagMatcher.execute(TagPattern, text);
    // Each match replaces its first occurrence. Matches are in order, and
    // what lies before a match holds no further match (a "<" there has no ">"
    // before the line ends), so that occurrence is the match itself and the
    // search may go on from the last replacement instead of the start.
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (int i = 1; i <= tagMatcher.matchCount(); ++i) {
        const std::string tag = tagMatcher.matchText(i);
        const std::size_t at = text.find(tag, cursor);
        if (at == std::string::npos)
            continue;
        out.append(text, cursor, at - cursor);
        out += ' ';
        cursor = at + tag.size();
    }
    out.append(text, cursor, std::string::npos);
    return out;
}

ShenmezhidemaiDealPage ShenmezhidemaiDealPage::fromPage(std::string_view page, util::RegexMatcher& linkMatcher)
{
    ShenmezhidemaiDealPage dealPage;
    dealPage.region = shenmezhidemaiDescriptionRegion(page);
    linkMatcher.execute(ShenmezhidemaiLinkPattern, dealPage.region);
    const int kept = std::min(linkMatcher.matchCount(), static_cast<int>(CouponSlots));
    for (int i = 1; i <= kept; ++i)
        dealPage.links.push_back({linkMatcher.matchText(i), linkMatcher.subMatchText(i, 1)});
    return dealPage;
}

void ShenmezhidemaiDealPage::completeDeal(DealItem& deal, util::RegexMatcher& tagMatcher) const
{
    for (std::size_t i = 0; i < CouponSlots; ++i) {
        deal.couponText[i].clear();
        deal.couponUrl[i].clear();
        if (i >= links.size())
            continue;
        deal.couponUrl[i] = util::decodeCharacterReferences(links[i].url);
        // A link whose visible part is markup (a picture) has no text to show.
        const std::string text = util::textBetween(links[i].anchor, ">", "</a>");
        if (text.find('<') == std::string::npos)
            deal.couponText[i] = util::decodeCharacterReferences(text);
    }
    // References are decoded after the tags are gone, so a "&lt;" in the text
    // cannot turn into markup that the tag pattern would remove.
    deal.description = util::decodeCharacterReferences(shenmezhidemaiDescription(region, tagMatcher));
}

} // namespace tessaro::search
