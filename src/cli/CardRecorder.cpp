/*
 * Keeps a mutex-guarded list of card records whose order mirrors the result table's rows.
 */
#include "cli/CardRecorder.h"

#include <algorithm>

namespace tessaro::cli {

void CardRecorder::add(const controls::DealCard& card)
{
    CardRecord record{card.description, card.pictureBytes.size()};
    std::lock_guard lock(mutex_);
    // Clamps the insert position. With three records, rowIndex 5 gives 3 (append) and -1 gives 0.
    // The record is built before the lock is taken.
    const std::size_t at = card.rowIndex < 0 ? 0 : std::min(static_cast<std::size_t>(card.rowIndex), records_.size());
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
}

void CardRecorder::clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

std::vector<CardRecord> CardRecorder::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

} // namespace tessaro::cli
