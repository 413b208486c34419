#pragma once

#include "app/UiDispatcher.h"
#include "desktop/UiThreadGate.h"

#include <cstdint>
#include <functional>

namespace tessaro::desktop {

class MessageBoxes;

/// The UI jobs of the desktop program: a job a worker asks for is posted to
/// the window's event loop and runs there later; message boxes are the main
/// window's. Made on the UI thread.
class DesktopUiDispatcher final : public app::UiDispatcher {
public:
    /// Builds the card of the slot's row and acknowledges the slot.
    using AddCardJob = std::function<void(app::DealCardSlot& slot, std::uint64_t generation)>;
    using ClearCardsJob = std::function<void()>;

    explicit DesktopUiDispatcher(MessageBoxes& boxes);

    /// Where the card jobs go (the result presenter). Until they are set a
    /// card job only acknowledges.
    void setCardJobs(AddCardJob addCard, ClearCardsJob clearCards);

    /// Drops the jobs still queued (their slots are acknowledged) and every
    /// later one. Called on the UI thread before the window goes away.
    void close();

    void addDealCard(app::DealCardSlot& slot, std::uint64_t generation) override;
    void clearCards() override;
    app::MessageBoxAnswer messageBox(std::string_view text, std::string_view title,
                                     app::MessageBoxButtons buttons) override;
    void runWhileHandlingEvents(const std::function<void()>& work) override;

private:
    void runAddDealCard(app::DealCardSlot& slot, std::uint64_t generation);

    MessageBoxes& boxes_;
    AddCardJob addCard_;
    ClearCardsJob clearCards_;
    UiThreadGate gate_;
};

} // namespace tessaro::desktop
