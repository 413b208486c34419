/*
 * Looks up deal sites in siteTable, directly by SiteId and by a linear scan over Chinese or ASCII
 * enum names.
 */
#include "search/SiteId.h"

#include "util/text/AsciiText.h"

namespace tessaro::search {

const SiteInfo& siteInfo(SiteId site)
{
    // This index depends on siteTable listing the sites in SiteId order.
    return siteTable[static_cast<std::size_t>(site)];
}

std::optional<SiteId> siteByName(std::string_view name)
{
    for (const SiteInfo& info : siteTable) {
        if (info.name == name)
            return info.id;
    }
    return std::nullopt;
}

std::optional<SiteId> siteByEnumName(std::string_view enumName)
{
    for (const SiteInfo& info : siteTable) {
        if (util::equalNoCase(info.enumName, enumName))
            return info.id;
    }
    return std::nullopt;
}

std::optional<SiteId> parseSiteId(std::string_view text)
{
    // A text that matches no Chinese name is tried as an enum name, ignoring case.
    if (auto site = siteByName(text))
        return site;
    return siteByEnumName(text);
}

} // namespace tessaro::search
