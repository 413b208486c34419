#include "cli/RuleEditorControls.h"

#include "cli/SearchOptionControls.h"
#include "monitor/MonitorList.h"

namespace tessaro::cli {

void applyRuleEditorOptions(app::ControlState& controls, const RuleEditorOptions& options)
{
    tickNamedBoxes(controls, options.sites, options.platforms);

    controls.setText(monitor::MonitorWordsBox, options.words);
    controls.setText(monitor::ExcludeWordsBox, options.filter);
    controls.setChecked(monitor::PriceFilterBox, options.priceFilter);
    controls.setText(monitor::MinPriceBox, options.minPrice);
    controls.setText(monitor::MaxPriceBox, options.maxPrice);
    controls.setText(monitor::PushKeyBox, options.push);
}

} // namespace tessaro::cli
