#pragma once

#include "app/ControlState.h"
#include "app/MainWindowControls.h"

#include <array>
#include <string_view>

namespace tessaro::app {

/// The check boxes of the six deal sites, in the window's control order.
inline constexpr std::array<std::string_view, 6> SiteCheckBoxes{
    app::JuchaozhiBox, app::ManmanbuyBox, app::ShenmezhidemaiBox, app::MeidebiBox, app::ZhizhizhiBox, app::BaicaioBox};

/// The check boxes of the five shop platforms, in the window's control order.
inline constexpr std::array<std::string_view, 5> PlatformCheckBoxes{
    app::TaobaoBox, app::JdBox, app::PinduoduoBox, app::TmallSupermarketBox, app::OtherPlatformBox};

/// The choices of a first start, when no Config.data exists yet: every site
/// and every platform ticked, so that a first search finds something; the
/// price filters and monitoring stay off.
void applyFirstStartDefaults(ControlState& state);

} // namespace tessaro::app
