#pragma once

#include "controls/UiDispatcher.h"
#include "search/DealItem.h"
#include "search/ResultTable.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tessaro::search {

/// The card of a newly inserted row: the deal's fields with its update time
/// as the table's column holds it. Takes the deal to move its picture.
controls::DealCard dealCard(int rowIndex, DealItem deal);

/// The one record through which whoever inserts a result row hands it to the
/// UI thread, together with resultLock, which orders the insertions of the
/// search workers and the monitoring cycle with the creation of their cards.
///
/// A party takes resultLock (lockResults), inserts its row, and calls
/// handOverDeal, which fills the record, has the UI thread run addDealCard
/// and waits for the acknowledgement; then it releases the lock. So rows and
/// cards are made one at a time in the same order, and card k shows row k-1.
/// The UI thread never takes resultLock.
class HandoverSlot final : public controls::DealCardSlot {
public:
    using Lock = std::unique_lock<std::mutex>;

    /// `table` and `ui` must outlive the slot.
    HandoverSlot(const ResultTable& table, controls::UiDispatcher& ui);
    HandoverSlot(const HandoverSlot&) = delete;
    HandoverSlot& operator=(const HandoverSlot&) = delete;

    /// Takes resultLock once the record is free. A party stopped while it
    /// waited for its card may have left the card's job queued; the record is
    /// free when that job has run, so the UI thread never reads a record that
    /// is being rewritten. Returns a lock that owns nothing when `stop` is
    /// set while the record is still taken; a caller that got the lock checks
    /// its own stop before it inserts.
    Lock lockResults(std::stop_token stop);

    /// Step by step, with `held` from lockResults owning resultLock: fills the
    /// record with `card` and the search generation its row was inserted in,
    /// clears the acknowledgement flag, asks the UI thread for addDealCard
    /// and waits for the flag. The flag is cleared before the request because
    /// the job may finish before this thread looks at it. Returns true once
    /// the card is acknowledged; false at once when `stop` is set, leaving
    /// the job queued (the card still comes when its search is current).
    bool handOverDeal(const Lock& held, controls::DealCard card, ResultTable::Generation generation,
                      std::stop_token stop);

    /// The raw lock, for a party that needs no hand-over.
    std::mutex& resultLock() { return resultLock_; }

    // The UI thread's side (DealCardSlot).
    const controls::DealCard* cardFor(std::uint64_t generation) const override;
    void acknowledge() override;

private:
    bool waitForAcknowledgement(std::stop_token stop);

    const ResultTable& table_;
    controls::UiDispatcher& ui_;
    std::mutex resultLock_;

    // Guards the flag and the record's generation. The card itself is written
    // only by the holder of resultLock while the flag is set and read by the
    // job while it is clear, so it needs no lock of its own.
    mutable std::mutex flagMutex_;
    std::condition_variable_any acknowledged_;
    bool flag_ = true;
    ResultTable::Generation generation_ = 0;
    controls::DealCard card_;
};

} // namespace tessaro::search
