/*
 * Ticks the check boxes named in the site and platform lists and clears every other control whose
 * name contains "选择框".
 */
#include "settings/FirstStartDefaults.h"

#include <algorithm>
#include <string>

namespace tessaro::settings {

void applyFirstStartDefaults(controls::ControlState& state)
{
    auto listed = [](const auto& boxes, std::string_view name) {
        return std::find(boxes.begin(), boxes.end(), name) != boxes.end();
    };
    for (const std::string& name : state.controlNames()) {
        if (name.find("选择框") == std::string::npos)
            continue;
        // Names are compared whole, and only controls the state holds are set.
        state.setChecked(name, listed(SiteCheckBoxes, name) || listed(PlatformCheckBoxes, name));
    }
}

} // namespace tessaro::settings
