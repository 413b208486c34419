#include "cli/SearchOptionControls.h"

#include "app/MainWindowControls.h"
#include "search/SearchCriteria.h"

#include <algorithm>

namespace tessaro::cli {

void tickNamedBoxes(app::ControlState& controls, const std::vector<search::SiteId>& sites,
                    const std::vector<search::ShopPlatform>& platforms)
{
    const auto named = [](const auto& list, auto id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    if (!sites.empty()) {
        for (const search::SiteInfo& info : search::siteTable)
            controls.setChecked(info.checkBoxName, named(sites, info.id));
    }
    if (!platforms.empty()) {
        for (const search::ShopPlatformInfo& info : search::shopPlatformTable)
            controls.setChecked(info.checkBoxName, named(platforms, info.id));
    }
}

void applySearchOptions(app::ControlState& controls, const SearchCommandOptions& options)
{
    tickNamedBoxes(controls, options.sites, options.platforms);
    if (options.price) {
        controls.setChecked(app::PriceSwitch, true);
        controls.setText(app::LowerPriceBox, options.price->lower);
        controls.setText(app::UpperPriceBox, options.price->upper);
    }
    controls.setText(app::KeywordBox, options.keyword);
}

bool anySiteTicked(const app::ControlState& controls)
{
    return std::any_of(search::siteTable.begin(), search::siteTable.end(),
                       [&](const search::SiteInfo& info) { return controls.isChecked(info.checkBoxName); });
}

} // namespace tessaro::cli
