#pragma once

#include "controls/MainWindowControls.h"

#include <array>
#include <optional>
#include <string_view>

namespace tessaro::search {

/// The shop platforms a user can filter a search by; any combination of
/// their check boxes may be ticked.
enum class ShopPlatform { Taobao, Jd, Pinduoduo, TmallSupermarket, Other };

inline constexpr int ShopPlatformCount = 5;

struct ShopPlatformInfo {
    ShopPlatform id;
    std::string_view name;         ///< 淘宝 …
    std::string_view checkBoxName; ///< the designed name of its check box
    std::string_view enumName;     ///< Taobao …
};

/// The five platforms in ShopPlatform order.
inline constexpr std::array<ShopPlatformInfo, ShopPlatformCount> shopPlatformTable{{
    {ShopPlatform::Taobao, "淘宝", controls::TaobaoBox, "Taobao"},
    {ShopPlatform::Jd, "京东", controls::JdBox, "Jd"},
    {ShopPlatform::Pinduoduo, "拼多多", controls::PinduoduoBox, "Pinduoduo"},
    {ShopPlatform::TmallSupermarket, "天猫超市", controls::TmallSupermarketBox, "TmallSupermarket"},
    {ShopPlatform::Other, "其它", controls::OtherPlatformBox, "Other"},
}};

/// The table entry of `platform`.
const ShopPlatformInfo& shopPlatformInfo(ShopPlatform platform);

/// The platform whose Chinese name is exactly `name`.
std::optional<ShopPlatform> shopPlatformByName(std::string_view name);

/// The platform whose enum name is `enumName`, ignoring ASCII case.
std::optional<ShopPlatform> shopPlatformByEnumName(std::string_view enumName);

/// The platform named by either its Chinese name or its enum name.
std::optional<ShopPlatform> parseShopPlatform(std::string_view text);

} // namespace tessaro::search
