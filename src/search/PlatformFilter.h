#pragma once

#include <string_view>

namespace tessaro::controls {
class ControlState;
} // namespace tessaro::controls

namespace tessaro::search {

/// Whether a deal whose platformText (site suffix included) reads
/// `platformText` is wanted by the five shop-platform check boxes, as they
/// are ticked at the moment of the call. The first row that applies decides:
/// "宝" → 淘宝 ticked; "猫" with 淘宝 ticked → true; "猫超市" → 天猫超市 ticked;
/// "聚划算" → 淘宝 or 天猫超市 ticked; "京" → 京东 ticked; "拼" → 拼多多 ticked;
/// "猫" → false; anything else → 其它 ticked.
bool passesPlatformFilter(std::string_view platformText, const controls::ControlState& controls);

} // namespace tessaro::search
