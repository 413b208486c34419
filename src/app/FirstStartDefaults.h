#pragma once

#include "app/ControlState.h"

#include <array>
#include <string_view>

namespace tessaro::app {

/// The check boxes of the six deal sites, in the window's control order.
inline constexpr std::array<std::string_view, 6> SiteCheckBoxes{
    "选择框聚超值", "选择框慢慢买", "选择框什么值得买", "选择框没得比", "选择框值值值", "选择框白菜哦"};

/// The check boxes of the five shop platforms, in the window's control order.
inline constexpr std::array<std::string_view, 5> PlatformCheckBoxes{
    "选择框淘宝", "选择框京东", "选择框拼多多", "选择框天猫超市", "选择框其它"};

/// The choices of a first start, when no Config.data exists yet: every site
/// and every platform ticked, so that a first search finds something; the
/// price filters and monitoring stay off.
void applyFirstStartDefaults(ControlState& state);

} // namespace tessaro::app
