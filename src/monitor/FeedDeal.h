#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessaro::monitor {

/// One deal of the Tessaro deal feed, read from element i of the feed's
/// parallel arrays. A member the feed lacks for the deal is empty text.
struct FeedDeal {
    std::string title;                  ///< "biaoti", percent-decoded
    std::string dealLink;               ///< "yuanlianjie": the deal's own page
    std::string priceText;              ///< "jiage"
    std::string shopText;               ///< "dspt": the shop as the feed names it
    std::string siteText;               ///< "xspt": the deal site as the feed names it
    std::string directLink;             ///< "zhidalianjie"
    std::array<std::string, 4> coupons; ///< "lj1" to "lj4": label "|" link, or empty
    std::string description;            ///< "neirong", percent-decoded
    std::string updateText;             ///< "gxshijian" as the feed gives it ("+" for blanks)
    std::string pictureUrl;             ///< "tupian"
    /// "shidi" is "1": the price is the lowest the service saw for the item
    /// in 90 days. A member of the project's own service only; a feed
    /// without it marks no deal.
    bool historicLow = false;

    friend bool operator==(const FeedDeal&, const FeedDeal&) = default;
};

/// The platform text of a feed shop text, by the first rule that holds:
/// "宝" → "淘宝", "天猫超市" → "淘宝|天猫超市", "猫" → "淘宝", "京" → "京东",
/// "拼多多" → "拼多多", anything else → "其它".
std::string_view classifyShopText(std::string_view shopText);

/// The feed's update-time text as a row and a card show it: every "+" a
/// blank, blanks trimmed at both ends.
std::string feedTimeText(std::string_view updateText);

} // namespace tessaro::monitor
