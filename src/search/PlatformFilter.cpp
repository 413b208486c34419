#include "search/PlatformFilter.h"

#include "controls/ControlState.h"
#include "search/ShopPlatform.h"
#include "util/text/TextCutting.h"

namespace tessaro::search {

namespace {

bool ticked(const controls::ControlState& controls, ShopPlatform platform)
{
    return controls.isChecked(shopPlatformInfo(platform).checkBoxName);
}

} // namespace

bool passesPlatformFilter(std::string_view platformText, const controls::ControlState& controls)
{
    // Each box is read only when its row is reached: from a worker thread a
    // read is a round trip to the UI thread.
    if (util::containsText(platformText, "宝"))
        return ticked(controls, ShopPlatform::Taobao);
    if (util::containsText(platformText, "猫") && ticked(controls, ShopPlatform::Taobao))
        return true;
    if (util::containsText(platformText, "猫超市"))
        return ticked(controls, ShopPlatform::TmallSupermarket);
    if (util::containsText(platformText, "聚划算"))
        return ticked(controls, ShopPlatform::Taobao) || ticked(controls, ShopPlatform::TmallSupermarket);
    if (util::containsText(platformText, "京"))
        return ticked(controls, ShopPlatform::Jd);
    if (util::containsText(platformText, "拼"))
        return ticked(controls, ShopPlatform::Pinduoduo);
    if (util::containsText(platformText, "猫"))
        return false;
    return ticked(controls, ShopPlatform::Other);
}

} // namespace tessaro::search
