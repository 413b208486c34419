#include "desktop/DesktopUiDispatcher.h"

#include "desktop/MessageBoxes.h"

namespace tessaro::desktop {

DesktopUiDispatcher::DesktopUiDispatcher(MessageBoxes& boxes) : boxes_(boxes) {}

void DesktopUiDispatcher::setCardJobs(AddCardJob addCard, ClearCardsJob clearCards)
{
    addCard_ = std::move(addCard);
    clearCards_ = std::move(clearCards);
}

void DesktopUiDispatcher::setAlertJob(AlertJob openAlert)
{
    openAlert_ = std::move(openAlert);
}

void DesktopUiDispatcher::close()
{
    gate_.close();
}

void DesktopUiDispatcher::addDealCard(app::DealCardSlot& slot, std::uint64_t generation)
{
    // A dropped job still acknowledges, so its worker is never left waiting;
    // the slot outlives the dispatcher's gate.
    gate_.post([this, &slot, generation] { runAddDealCard(slot, generation); }, [&slot] { slot.acknowledge(); });
}

void DesktopUiDispatcher::runAddDealCard(app::DealCardSlot& slot, std::uint64_t generation)
{
    // A job of a search that has been replaced since it was asked for makes
    // no card: the cards now belong to the new search.
    if (!slot.cardFor(generation) || !addCard_) {
        slot.acknowledge();
        return;
    }
    addCard_(slot, generation);
}

void DesktopUiDispatcher::clearCards()
{
    if (!clearCards_)
        return;
    if (gate_.onUiThread())
        clearCards_();
    else
        gate_.call(clearCards_);
}

void DesktopUiDispatcher::openAlertPopup(const std::string& title, const std::string& message)
{
    // The texts travel with the job: the caller's may be gone by the time it
    // runs. Posted from the UI thread as well, so the job always runs from
    // the event loop, never inside the caller.
    gate_.post([this, title, message] {
        if (openAlert_)
            openAlert_(title, message);
    });
}

app::MessageBoxAnswer DesktopUiDispatcher::messageBox(std::string_view text, std::string_view title,
                                                      app::MessageBoxButtons buttons)
{
    // A box belongs to the UI thread; a worker that asks waits for the answer.
    app::MessageBoxAnswer answer = buttons == app::MessageBoxButtons::Ok ? app::MessageBoxAnswer::Ok
                                                                         : app::MessageBoxAnswer::Cancel;
    gate_.call([&] { answer = boxes_.show(text, title, buttons); });
    return answer;
}

} // namespace tessaro::desktop
