/*
 * Turns the site and platform tables into readable name lists and into ValueHandlers for --site
 * and --platform. Both handlers are built by appendNamed, which parses a value and either appends
 * the id or returns a refusal listing every accepted name.
 */
#include "cli/ChoiceNames.h"

namespace tessaro::cli {

namespace {

// Both tables give each entry a Chinese `name` and an ASCII `enumName`.
template <typename Table>
std::string acceptedNames(const Table& table)
{
    std::string names;
    for (const auto& info : table) {
        if (!names.empty())
            names += ", ";
        // Each entry renders as "name (enumName)", with entries separated by ", ".
        names += std::string(info.name) + " (" + std::string(info.enumName) + ")";
    }
    return names;
}

template <typename Id, typename Parse>
ValueHandler appendNamed(std::vector<Id>& list, Parse parse, std::string_view what, std::string (*accepted)())
{
    // Captures the list by reference and copies the parser and the name-list function.
    return [&list, parse, what, accepted](std::string_view value) -> std::string {
        if (const std::optional<Id> id = parse(value)) {
            list.push_back(*id);
            return {};
        }
        // For example, "unknown site 'x'; accepted names: " followed by the full list, which is
        // rebuilt on every refusal.
        return "unknown " + std::string(what) + " '" + std::string(value) + "'; accepted names: " + accepted();
    };
}

} // namespace

std::string acceptedSiteNames()
{
    return acceptedNames(search::siteTable);
}

std::string acceptedPlatformNames()
{
    return acceptedNames(search::shopPlatformTable);
}

ValueHandler appendSite(std::vector<search::SiteId>& sites)
{
    return appendNamed(sites, search::parseSiteId, "site", acceptedSiteNames);
}

ValueHandler appendPlatform(std::vector<search::ShopPlatform>& platforms)
{
    return appendNamed(platforms, search::parseShopPlatform, "platform", acceptedPlatformNames);
}

} // namespace tessaro::cli
