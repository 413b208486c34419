#include "desktop/DesktopUiDispatcher.h"

#include "desktop/MessageBoxes.h"
#include "desktop/QtText.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputDialog>

#include <thread>

namespace tessaro::desktop {

DesktopUiDispatcher::DesktopUiDispatcher(MessageBoxes& boxes)
    : boxes_(boxes), openAddress_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
}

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

void DesktopUiDispatcher::addDealCard(controls::DealCardSlot& slot, std::uint64_t generation)
{
    // A dropped job still acknowledges, so its worker is never left waiting;
    // the slot outlives the dispatcher's gate.
    gate_.post([this, &slot, generation] { runAddDealCard(slot, generation); }, [&slot] { slot.acknowledge(); });
}

void DesktopUiDispatcher::runAddDealCard(controls::DealCardSlot& slot, std::uint64_t generation)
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

void DesktopUiDispatcher::loadProbe(std::function<void()> job)
{
    // Queued also from the UI thread: the resolution that asks for it goes
    // on to its wait, in which the job runs.
    if (job)
        gate_.post(std::move(job));
}

controls::MessageBoxAnswer DesktopUiDispatcher::messageBox(std::string_view text, std::string_view title,
                                                           controls::MessageBoxButtons buttons)
{
    // A box belongs to the UI thread; a worker that asks waits for the answer.
    controls::MessageBoxAnswer answer =
        buttons == controls::MessageBoxButtons::Ok ? controls::MessageBoxAnswer::Ok
        : buttons == controls::MessageBoxButtons::YesNo
            ? controls::MessageBoxAnswer::No
            : controls::MessageBoxAnswer::Cancel;
    gate_.call([&] { answer = boxes_.show(text, title, buttons); });
    return answer;
}

void DesktopUiDispatcher::runWhileHandlingEvents(const std::function<void()>& work)
{
    if (!gate_.onUiThread()) {
        work();
        return;
    }
    // The quit is queued to the loop, so it also ends a loop that starts
    // after the work is already done. Other actions may run nested inside
    // this loop; each waits in a loop of its own.
    QEventLoop loop;
    std::thread runner([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    runner.join();
}

std::optional<std::string> DesktopUiDispatcher::inputBox(std::string_view prompt)
{
    if (!nextInputs_.empty()) {
        std::optional<std::string> answer = std::move(nextInputs_.front());
        nextInputs_.pop_front();
        return answer;
    }
    bool accepted = false;
    const QString text =
        QInputDialog::getText(&boxes_.owner(), QString(), fromUtf8(prompt), QLineEdit::Normal, QString(), &accepted);
    if (!accepted)
        return std::nullopt;
    return toUtf8(text);
}

void DesktopUiDispatcher::setNextInput(std::optional<std::string> answer)
{
    nextInputs_.push_back(std::move(answer));
}

void DesktopUiDispatcher::openAddress(const std::string& address)
{
    const QUrl url(fromUtf8(address));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    openAddress_(url);
}

void DesktopUiDispatcher::setClipboardText(const std::string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(fromUtf8(text));
}

std::string DesktopUiDispatcher::clipboardText() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? toUtf8(clipboard->text()) : std::string();
}

void DesktopUiDispatcher::setAddressOpener(std::function<void(const QUrl&)> opener)
{
    openAddress_ = std::move(opener);
}

} // namespace tessaro::desktop
