/*
 * Looks up shop platforms in shopPlatformTable. An enum value is a direct index into the table,
 * and a name is found by a linear scan that returns the first entry that matches.
 */
#include "search/ShopPlatform.h"

#include "util/text/AsciiText.h"

namespace tessaro::search {

const ShopPlatformInfo& shopPlatformInfo(ShopPlatform platform)
{
    // This index holds only while the table stays in ShopPlatform order.
    return shopPlatformTable[static_cast<std::size_t>(platform)];
}

std::optional<ShopPlatform> shopPlatformByName(std::string_view name)
{
    for (const ShopPlatformInfo& info : shopPlatformTable) {
        if (info.name == name)
            return info.id;
    }
    return std::nullopt;
}

std::optional<ShopPlatform> shopPlatformByEnumName(std::string_view enumName)
{
    for (const ShopPlatformInfo& info : shopPlatformTable) {
        if (util::equalNoCase(info.enumName, enumName))
            return info.id;
    }
    return std::nullopt;
}

std::optional<ShopPlatform> parseShopPlatform(std::string_view text)
{
    // The Chinese name is tried first. An enum name that is spelled exactly still falls through to
    // the case-insensitive lookup.
    if (auto platform = shopPlatformByName(text))
        return platform;
    return shopPlatformByEnumName(text);
}

} // namespace tessaro::search
