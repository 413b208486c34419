#include "desktop/DesktopUiDispatcher.h"

#include "desktop/MessageBoxes.h"

#include <QEventLoop>

#include <thread>

namespace tessaro::desktop {

DesktopUiDispatcher::DesktopUiDispatcher(MessageBoxes& boxes) : boxes_(boxes) {}

void DesktopUiDispatcher::setCardJobs(AddCardJob addCard, ClearCardsJob clearCards)
{
    addCard_ = std::move(addCard);
    clearCards_ = std::move(clearCards);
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

app::MessageBoxAnswer DesktopUiDispatcher::messageBox(std::string_view text, std::string_view title,
                                                      app::MessageBoxButtons buttons)
{
    // A box belongs to the UI thread; a worker that asks waits for the answer.
    app::MessageBoxAnswer answer = buttons == app::MessageBoxButtons::Ok ? app::MessageBoxAnswer::Ok
                                                                         : app::MessageBoxAnswer::Cancel;
    gate_.call([&] { answer = boxes_.show(text, title, buttons); });
    return answer;
}

void DesktopUiDispatcher::runWhileHandlingEvents(const std::function<void()>& work)
{
    if (!gate_.onUiThread()) {
        work();
        return;
    }
    // The loop keeps the window answering while the work runs; the quit is
    // queued to it, so a work that ends before exec() has started still ends
    // the loop once it runs.
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace tessaro::desktop
