/*
 * Writes parsed search options into the window's control state, and reads back whether any site is
 * ticked. applySearchOptions runs tickNamedBoxes first and then fills the price and keyword boxes.
 * tickNamedBoxes walks the whole site and platform tables, so each box in a named group is set
 * true or false, not only the named ones.
 */
#include "cli/SearchOptionControls.h"

#include "controls/MainWindowControls.h"
#include "search/SearchCriteria.h"

#include <algorithm>

namespace tessaro::cli {

void tickNamedBoxes(controls::ControlState& controls, const std::vector<search::SiteId>& sites,
                    const std::vector<search::ShopPlatform>& platforms)
{
    const auto named = [](const auto& list, auto id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    // An empty list skips its loop entirely and the boxes keep what was loaded; a non-empty list
    // unticks every box it does not name.
    if (!sites.empty()) {
        for (const search::SiteInfo& info : search::siteTable)
            controls.setChecked(info.checkBoxName, named(sites, info.id));
    }
    if (!platforms.empty()) {
        for (const search::ShopPlatformInfo& info : search::shopPlatformTable)
            controls.setChecked(info.checkBoxName, named(platforms, info.id));
    }
}

void applySearchOptions(controls::ControlState& controls, const SearchCommandOptions& options)
{
    tickNamedBoxes(controls, options.sites, options.platforms);
    if (options.price) {
        controls.setChecked(controls::PriceSwitch, true);
        controls.setText(controls::LowerPriceBox, options.price->lower);
        controls.setText(controls::UpperPriceBox, options.price->upper);
    }
    // The keyword is written unconditionally, whereas without --price the price switch and both
    // bounds keep their loaded values.
    controls.setText(controls::KeywordBox, options.keyword);
}

bool anySiteTicked(const controls::ControlState& controls)
{
    return std::any_of(search::siteTable.begin(), search::siteTable.end(),
                       [&](const search::SiteInfo& info) { return controls.isChecked(info.checkBoxName); });
}

} // namespace tessaro::cli
