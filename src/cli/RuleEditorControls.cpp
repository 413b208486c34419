#include "cli/RuleEditorControls.h"

#include "app/MainWindowControls.h"
#include "cli/SearchOptionControls.h"
#include "monitor/MonitorList.h"

namespace tessaro::cli {

void applyRuleEditorOptions(app::ControlState& controls, const RuleEditorOptions& options)
{
    tickNamedBoxes(controls, options.sites, options.platforms);

    controls.setText(app::MonitorWordsBox, options.words);
    controls.setText(app::ExcludeWordsBox, options.filter);
    controls.setChecked(app::MonitorPriceSwitch, options.priceFilter);
    controls.setText(app::MonitorMinPriceBox, options.minPrice);
    controls.setText(app::MonitorMaxPriceBox, options.maxPrice);
    controls.setText(app::PushKeyBox, options.push);
}

} // namespace tessaro::cli
