// A first start ticks every site and platform box and nothing else.
#include "settings/FirstStartDefaults.h"

#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaro::settings::first_start_defaults_test {
namespace {

TEST(FirstStartDefaults, TicksEverySiteAndPlatformOnly)
{
    controls::HeadlessControlState state;
    // Both boxes are ticked beforehand, to show that applying the defaults clears them rather than
    // leaving them as found.
    state.setChecked(controls::StartMonitoringBox, true);
    state.setChecked(controls::PriceSwitch, true);
    applyFirstStartDefaults(state);
    for (std::string_view box : SiteCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (std::string_view box : PlatformCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (const char* box : {controls::StartMonitoringBox, controls::PriceSwitch, controls::MonitorPriceSwitch})
        EXPECT_FALSE(state.isChecked(box)) << box;
    // After the defaults, the keyword box holds this fixed text.
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");
}

} // namespace
} // namespace tessaro::settings::first_start_defaults_test
