#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessaro::search {

/// The column indexes of the result table.
struct ResultColumn {
    static constexpr int RowNumber = 0;
    static constexpr int Title = 1;
    static constexpr int Description = 2;
    static constexpr int PriceText = 3;
    static constexpr int UpdateTime = 4; ///< decimal seconds, or a monitoring row's date-and-time text
    static constexpr int PlatformText = 5;
    static constexpr int DealLink = 6;
    static constexpr int DirectLink = 7;
    static constexpr int CouponUrl1 = 8;   ///< CouponUrl1 + i for link i + 1, i < 4
    static constexpr int CouponText1 = 12; ///< CouponText1 + i for link i + 1, i < 4
    static constexpr int PictureUrl = 16;
    static constexpr int Added = 17;          ///< stays empty
    static constexpr int TrueDirectLink = 18; ///< the resolved shop link; empty until resolved
    static constexpr int ConvertedLink = 19;  ///< stays empty
    static constexpr int Count = 20;
};

/// The header texts of the 20 columns, in column order.
inline constexpr std::array<std::string_view, ResultColumn::Count> resultColumnHeaders{
    "No.",       "商品标题",  "商品信息",   "价格3",      "更新时间", "平台5",     "原始链接",
    "直达链接",  "链接1 8",   "链接2 9",    "链接3",      "链接4",    "链接1标题", "链接2标题",
    "链接3标题", "链接4标题", "商品主图16", "是否已添加", "真直链18", "转后链接",
};

/// The cell texts of one row.
using ResultRow = std::array<std::string, ResultColumn::Count>;

} // namespace tessaro::search
