/*
 * Copies the add options into the rule editor's controls. Sites and platforms are ticked through
 * the shared search helper first, then the text boxes and the price switch are set.
 */
#include "cli/RuleEditorControls.h"

#include "controls/MainWindowControls.h"
#include "cli/SearchOptionControls.h"
#include "monitor/MonitorList.h"

namespace tessaro::cli {

void applyRuleEditorOptions(controls::ControlState& controls, const RuleEditorOptions& options)
{
    tickNamedBoxes(controls, options.sites, options.platforms);

    // Each box is set even when its option is empty, which is what clears a box the options leave
    // out.
    controls.setText(controls::MonitorWordsBox, options.words);
    controls.setText(controls::ExcludeWordsBox, options.filter);
    controls.setChecked(controls::MonitorPriceSwitch, options.priceFilter);
    controls.setText(controls::MonitorMinPriceBox, options.minPrice);
    controls.setText(controls::MonitorMaxPriceBox, options.maxPrice);
    controls.setText(controls::PushKeyBox, options.push);
}

} // namespace tessaro::cli
