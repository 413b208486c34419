#pragma once

#include "monitor/FeedDeal.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::monitor {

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

} // namespace tessaro::monitor
