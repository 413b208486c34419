#pragma once

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"

#include <array>
#include <string_view>

namespace tessaro::settings {

/// The check boxes of the six deal sites, in the window's control order.
inline constexpr std::array<std::string_view, 6> SiteCheckBoxes{controls::JuchaozhiBox,      controls::ManmanbuyBox,
                                                                controls::ShenmezhidemaiBox, controls::MeidebiBox,
                                                                controls::ZhizhizhiBox,      controls::BaicaioBox};

/// The check boxes of the five shop platforms, in the window's control order.
inline constexpr std::array<std::string_view, 5>
    PlatformCheckBoxes{controls::TaobaoBox, controls::JdBox, controls::PinduoduoBox, controls::TmallSupermarketBox,
                       controls::OtherPlatformBox};

/// The choices of a first start, when no Config.data exists yet: every site
/// and every platform ticked, so that a first search finds something; the
/// price filters and monitoring stay off.
void applyFirstStartDefaults(controls::ControlState& state);

} // namespace tessaro::settings
