#pragma once

#include "app/UiDispatcher.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::app {

/// The UI jobs of the front end without a window: each runs at once on the
/// calling thread. A card goes to a consumer callback; a message box is
/// printed to the output stream, recorded, and answered from a preset answer.
/// Safe to call from several threads; the callbacks run one at a time.
class HeadlessUiDispatcher final : public UiDispatcher {
public:
    struct Options {
        /// The answer to every message box. A box without that button gets
        /// OK when it has only OK, otherwise Cancel (the answer that changes
        /// nothing).
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;
        /// Receives every card of the current search, in the order the
        /// cards are made.
        std::function<void(const DealCard&)> onCard;
        /// Runs when the cards are cleared for a new search.
        std::function<void()> onClearCards;
    };

    /// A message box as it was shown.
    struct MessageBoxRecord {
        std::string text;
        std::string title;
        MessageBoxButtons buttons = MessageBoxButtons::Ok;
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;

        friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
    };

    /// `out` receives one line per message box and must outlive the dispatcher.
    HeadlessUiDispatcher(std::ostream& out, Options options);

    void addDealCard(DealCardSlot& slot, std::uint64_t generation) override;
    void clearCards() override;
    MessageBoxAnswer messageBox(std::string_view text, std::string_view title,
                                MessageBoxButtons buttons) override;
    void runWhileHandlingEvents(const std::function<void()>& work) override;

    /// Every message box shown so far, oldest first.
    std::vector<MessageBoxRecord> messageBoxes() const;

private:
    mutable std::mutex mutex_;
    std::ostream& out_;
    Options options_;
    std::vector<MessageBoxRecord> messageBoxes_;
};

} // namespace tessaro::app
