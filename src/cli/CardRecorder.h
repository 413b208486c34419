#pragma once

#include "controls/UiDispatcher.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace tessaro::cli {

/// What a card showed that the result table does not keep.
struct CardRecord {
    std::string description;      ///< the description on the card (聚超值 keeps it off the table)
    std::size_t pictureBytes = 0; ///< the size of the picture handed to the card

    friend bool operator==(const CardRecord&, const CardRecord&) = default;
};

/// One record per card, kept in step with the result table: a card is made
/// at its row's index, so a record inserted at k moves the later ones down,
/// exactly as the row did. Safe to use from several threads.
class CardRecorder {
public:
    /// Records a card at its row index; a card with index -1 goes to the top,
    /// an index past the end to the end.
    void add(const controls::DealCard& card);
    /// Forgets every card (the cards are cleared for a new search).
    void clear();
    std::vector<CardRecord> records() const;

private:
    mutable std::mutex mutex_;
    std::vector<CardRecord> records_;
};

} // namespace tessaro::cli
