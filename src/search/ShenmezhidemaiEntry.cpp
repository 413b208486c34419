#include "search/ShenmezhidemaiEntry.h"

#include "search/PageEntries.h"
#include "search/SiteId.h"
#include "util/text/CharacterReferences.h"
#include "util/text/RegexMatcher.h"
#include "util/text/TextCutting.h"

namespace tessaro::search {

namespace {

constexpr std::string_view TimePattern = "[0-9]{1,}-?:?[0-9]{1,}";

} // namespace

std::string shenmezhidemaiResultRegion(std::string_view page)
{
    return util::textBetween(page, "feed-main-list", "pagenation-list");
}

std::string shenmezhidemaiTimeText(std::string_view text, util::RegexMatcher& timeMatcher)
{
    timeMatcher.execute(TimePattern, text);
    switch (timeMatcher.matchCount()) {
    case 1:
        return timeMatcher.matchText(1);
    case 2:
        return timeMatcher.matchText(1) + " " + timeMatcher.matchText(2);
    default:
        return std::string(text);
    }
}

std::optional<ShenmezhidemaiEntry> cutShenmezhidemaiPiece(std::string_view piece, util::RegexMatcher& timeMatcher)
{
    // 晒物 and 百科 entries share the list with the deals but are no offers.
    if (util::containsText(piece, "search-shaiwu") || util::containsText(piece, "search-baike-mark"))
        return std::nullopt;

    ShenmezhidemaiEntry entry;
    entry.title = util::textBetween(piece, "title=\"", "\"");
    // 补贴购 entries are the site's own subsidised shop, not a deal elsewhere.
    if (entry.title.empty() || util::containsText(entry.title, "补贴购"))
        return std::nullopt;

    entry.dealLink = util::textBetween(piece, "href=\"", "\"");
    entry.pictureUrl = "https:" + util::textBetween(piece, "img src=\"", "\"");
    entry.priceText = util::removeBlanks(util::textBetween(piece, "z-highlight\">", "</div>"));

    // The extras run from the end of their opening tag to the mall's closing
    // tag: ">05-12 11:32 <span>京东<".
    const std::string extras = util::textBetween(piece, "feed-block-extras\"", "/span>");
    entry.platformText = util::removeBlanks(util::textBetween(extras, "<span>", "<"));
    entry.platformText += siteInfo(SiteId::Shenmezhidemai).platformSuffix;
    entry.timeText = shenmezhidemaiTimeText(util::textBetween(extras, ">", "<span>"), timeMatcher);

    const std::string linkButton = util::textBetween(piece, "feed-link-btn-inner\"", "</div>");
    entry.directLink = util::textBetween(linkButton, "href=\"", "\"");
    for (std::string* field :
         {&entry.title, &entry.dealLink, &entry.pictureUrl, &entry.priceText, &entry.platformText, &entry.directLink})
        *field = util::decodeCharacterReferences(*field);
    return entry;
}

std::vector<ShenmezhidemaiEntry> cutShenmezhidemaiResultPage(std::string_view page, util::RegexMatcher& timeMatcher)
{
    const std::vector<std::string> pieces = util::splitText(shenmezhidemaiResultRegion(page), "data-position");
    // The first piece is the list's opening, before any entry. Every entry
    // kept has a title.
    return takeDeals(pieces, 1, pieces.size(),
                     [&](const std::string& piece) { return cutShenmezhidemaiPiece(piece, timeMatcher); });
}

} // namespace tessaro::search
