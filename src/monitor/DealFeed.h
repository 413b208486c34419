#pragma once

#include "monitor/FeedDeal.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::monitor {

/// The deals of one feed reply, deal 0 first. Parsed once; deals are read
/// one at a time, since a pass stops at the first deal it has seen before.
class DealFeed {
public:
    /// Every deal of the feed is kept.
    static constexpr std::size_t AllDeals = std::numeric_limits<std::size_t>::max();

    /// Why a reply holds no feed.
    enum class Fault {
        NoJsonPart,    ///< no "<json>" followed by "</json>", or nothing between them
        NotJsonObject, ///< the part is no JSON object (invalid, or another value)
    };

    /// The feed inside a service reply (program text): the JSON object
    /// between the first "<json>" and the next "</json>". None when the reply
    /// holds no such part or the part is no JSON object; `fault`, when given,
    /// then says which.
    ///
    /// Only the first `keptDeals` elements of each member's array are kept
    /// (a monitoring pass reads no further), so the parse costs memory for
    /// those and not for the whole reply; the rest are counted.
    static std::optional<DealFeed> fromReply(std::string_view reply, Fault* fault = nullptr,
                                             std::size_t keptDeals = AllDeals);

    DealFeed(DealFeed&&) noexcept;
    DealFeed& operator=(DealFeed&&) noexcept;
    ~DealFeed();

    /// The number of deals: the element count of "biaoti", kept or not.
    std::size_t size() const { return count_; }
    /// The "yuanlianjie" of deal i, which is all the walk needs to decide
    /// whether to take the deal; empty past the kept deals.
    std::string dealLink(std::size_t i) const;
    /// Every member of deal i; empty members past the kept deals.
    FeedDeal deal(std::size_t i) const;

private:
    struct Members;
    DealFeed(std::unique_ptr<Members> members, std::size_t count);

    std::unique_ptr<Members> members_;
    std::size_t count_ = 0;
};

} // namespace tessaro::monitor
