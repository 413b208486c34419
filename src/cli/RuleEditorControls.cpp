#include "cli/RuleEditorControls.h"

#include "monitor/MonitorList.h"
#include "search/SearchCriteria.h"

#include <algorithm>

namespace tessaro::cli {

void applyRuleEditorOptions(app::ControlState& controls, const RuleEditorOptions& options)
{
    const auto named = [](const auto& list, auto id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    if (!options.sites.empty()) {
        for (const search::SiteInfo& info : search::siteTable)
            controls.setChecked(info.checkBoxName, named(options.sites, info.id));
    }
    if (!options.platforms.empty()) {
        for (const search::ShopPlatformInfo& info : search::shopPlatformTable)
            controls.setChecked(info.checkBoxName, named(options.platforms, info.id));
    }

    controls.setText(monitor::MonitorWordsBox, options.words);
    controls.setText(monitor::ExcludeWordsBox, options.filter);
    controls.setChecked(monitor::PriceFilterBox, options.priceFilter);
    controls.setText(monitor::MinPriceBox, options.minPrice);
    controls.setText(monitor::MaxPriceBox, options.maxPrice);
    controls.setText(monitor::PushKeyBox, options.push);
}

} // namespace tessaro::cli
