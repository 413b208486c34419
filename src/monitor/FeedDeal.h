#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

/// One deal of the maker's deal feed, read from element i of the feed's
/// parallel arrays. A member the feed lacks for the deal is empty text.
struct FeedDeal {
    std::string title;       ///< "biaoti", percent-decoded
    std::string dealLink;    ///< "yuanlianjie": the deal's own page
    std::string priceText;   ///< "jiage"
    std::string shopText;    ///< "dspt": the shop as the feed names it
    std::string siteText;    ///< "xspt": the deal site as the feed names it
    std::string directLink;  ///< "zhidalianjie"
    std::array<std::string, 4> coupons; ///< "lj1" to "lj4": label "|" link, or empty
    std::string description; ///< "neirong", percent-decoded
    std::string updateText;  ///< "gxshijian" as the feed gives it ("+" for blanks)
    std::string pictureUrl;  ///< "tupian"

    friend bool operator==(const FeedDeal&, const FeedDeal&) = default;
};

/// The deals of one feed reply, deal 0 first. Parsed once; deals are read
/// one at a time, since a pass stops at the first deal it has seen before.
class DealFeed {
public:
    /// The feed inside a service reply (program text): the JSON object
    /// between the first "<json>" and the next "</json>". None when the reply
    /// holds no such part or the part is no JSON object.
    static std::optional<DealFeed> fromReply(std::string_view reply);

    DealFeed(DealFeed&&) noexcept;
    DealFeed& operator=(DealFeed&&) noexcept;
    ~DealFeed();

    /// The number of deals: the element count of "biaoti".
    std::size_t size() const { return count_; }
    /// The "yuanlianjie" of deal i, which is all the walk needs to decide
    /// whether to take the deal.
    std::string dealLink(std::size_t i) const;
    /// Every member of deal i.
    FeedDeal deal(std::size_t i) const;

private:
    struct Members;
    explicit DealFeed(std::unique_ptr<Members> members);

    std::unique_ptr<Members> members_;
    std::size_t count_ = 0;
};

/// The platform text of a feed shop text, by the first rule that holds:
/// "宝" → "淘宝", "天猫超市" → "淘宝|天猫超市", "猫" → "淘宝", "京" → "京东",
/// "拼多多" → "拼多多", anything else → "其它".
std::string_view classifyShopText(std::string_view shopText);

/// The feed's update-time text as a row and a card show it: every "+" a
/// blank, blanks trimmed at both ends.
std::string feedTimeText(std::string_view updateText);

} // namespace tessaro::monitor
