/*
 * The hand-over record between the threads that insert rows and the UI thread. Inserting threads
 * wait on a condition variable for the flag that acknowledge sets. The UI thread reaches the card
 * only through cardFor.
 */
#include "search/HandoverSlot.h"

#include <string>
#include <utility>

namespace tessaro::search {

controls::DealCard dealCard(int rowIndex, DealItem deal)
{
    controls::DealCard card;
    card.rowIndex = rowIndex;
    // The time becomes text the same way the row's column does, so the card and the row agree.
    card.updateTime = std::to_string(deal.updateTime);
    card.title = std::move(deal.title);
    card.description = std::move(deal.description);
    card.priceText = std::move(deal.priceText);
    card.platformText = std::move(deal.platformText);
    card.couponText = std::move(deal.couponText);
    card.pictureBytes = std::move(deal.pictureBytes);
    return card;
}

HandoverSlot::HandoverSlot(const ResultTable& table, controls::UiDispatcher& ui) : table_(table), ui_(ui)
{
}

HandoverSlot::Lock HandoverSlot::lockResults(std::stop_token stop)
{
    Lock lock(resultLock_);
    if (!waitForAcknowledgement(stop))
        return {};
    return lock;
}

bool HandoverSlot::handOverDeal(const Lock& held, controls::DealCard card, ResultTable::Generation generation,
                                std::stop_token stop)
{
    // A lock that owns nothing, such as one from a stopped lockResults, or a lock on another mutex
    // is refused without touching the record.
    if (!held.owns_lock() || held.mutex() != &resultLock_)
        return false;
    {
        std::lock_guard lock(flagMutex_);
        card_ = std::move(card);
        generation_ = generation;
        flag_ = false;
    }
    ui_.addDealCard(*this, generation);
    return waitForAcknowledgement(stop);
}

bool HandoverSlot::waitForAcknowledgement(std::stop_token stop)
{
    std::unique_lock lock(flagMutex_);
    // The stop-token overload also wakes on a stop and then returns the predicate, so false means
    // stopped before the acknowledgement.
    return acknowledged_.wait(lock, stop, [this] { return flag_; });
}

const controls::DealCard* HandoverSlot::cardFor(std::uint64_t generation) const
{
    std::lock_guard lock(flagMutex_);
    // Null when the card was already acknowledged, or when its generation is no longer the table's
    // current one.
    if (flag_ || generation != generation_ || generation != table_.currentGeneration())
        return nullptr;
    return &card_;
}

void HandoverSlot::acknowledge()
{
    {
        std::lock_guard lock(flagMutex_);
        flag_ = true;
    }
    acknowledged_.notify_all();
}

} // namespace tessaro::search
