#pragma once

#include "search/DealItem.h"
#include "search/SiteScraper.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search {

/// One deal entry as cut from a list site's result page, before filtering.
struct ListEntry {
    /// Every field the page gives: dealLink, title, pictureUrl, priceText,
    /// description, platformText (with the site's suffix) and directLink.
    DealItem deal;
    /// The site's update-time text, read with parseUpdateTime under the result lock.
    std::string timeText;

    friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

/// When a list site reads the two price boxes.
enum class PriceBoundsRead {
    /// Once when the worker starts; an empty lower bound counts as none.
    AtStart,
    /// For every deal that reaches the price filter; an empty lower bound is
    /// written back into the window as "0" and compared as 0.
    PerDeal,
};

/// What sets one list site apart besides its field rules.
struct ListSiteLayout {
    SiteId site;
    std::string_view hostKey;     ///< the host setting ("BaicaioHost" …)
    std::string_view searchPath;  ///< path and query in front of the encoded keyword
    std::string_view regionStart; ///< the result region of the page …
    std::string_view regionEnd;
    std::string_view entryMarker; ///< … and the marker that begins each entry in it
    PriceBoundsRead boundsRead;
};

/// The frame shared by the deal sites whose single result page lists every
/// deal with all its fields (白菜哦, 没得比, 值值值): fetch the page, cut the
/// region, split it into entries, then per entry in page order: price filter,
/// platform filter, picture, hand-over. No page of the deal itself is fetched.
/// A site supplies its layout and the rules that cut one entry.
class ListPageScraper : public SiteScraper {
public:
    SiteId site() const override { return layout_.site; }
    void run(ScrapeContext& context) override;

    /// The address of the result page for an encoded keyword.
    std::string searchUrl(std::string_view siteRoot, std::string_view encodedKeyword) const;

    /// The candidate entries of a result page, in page order, without any
    /// filter applied: the text before the first entry marker is skipped, and
    /// so is an entry with neither title nor link; at most MaxDealsPerPage.
    /// No network; `siteRoot` ("https://host[:port]") is for links the page
    /// gives relative to the site. A page without the region gives none.
    std::vector<ListEntry> cutResultPage(std::string_view page, std::string_view siteRoot) const;

    /// The fields of one entry (the text after one entry marker).
    virtual ListEntry cutEntry(std::string_view piece, std::string_view siteRoot) const = 0;

    const ListSiteLayout& layout() const { return layout_; }

protected:
    explicit ListPageScraper(const ListSiteLayout& layout) : layout_(layout) {}

private:
    ListSiteLayout layout_;
};

} // namespace tessaro::search
