#pragma once

#include "controls/UiDispatcher.h"
#include "desktop/UiThreadGate.h"

#include <QUrl>

#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <string>

namespace tessaro::desktop {

class MessageBoxes;

/// The UI jobs of the desktop program: a job a worker asks for is posted to
/// the window's event loop and runs there later; message boxes are the main
/// window's. Made on the UI thread.
class DesktopUiDispatcher final : public controls::UiDispatcher {
public:
    /// Builds the card of the slot's row and acknowledges the slot.
    using AddCardJob = std::function<void(controls::DealCardSlot& slot, std::uint64_t generation)>;
    using ClearCardsJob = std::function<void()>;
    /// Opens the alert popup with its title line and message.
    using AlertJob = std::function<void(const std::string& title, const std::string& message)>;

    explicit DesktopUiDispatcher(MessageBoxes& boxes);

    /// Where the card jobs go (the result presenter). Until they are set a
    /// card job only acknowledges.
    void setCardJobs(AddCardJob addCard, ClearCardsJob clearCards);
    /// Where the openAlertPopup job goes (the main window's popup). Until it
    /// is set an alert is dropped.
    void setAlertJob(AlertJob openAlert);

    /// Drops the jobs still queued (their slots are acknowledged) and every
    /// later one. Called on the UI thread before the window goes away.
    void close();

    void addDealCard(controls::DealCardSlot& slot, std::uint64_t generation) override;
    void clearCards() override;
    void openAlertPopup(const std::string& title, const std::string& message) override;
    void loadProbe(std::function<void()> job) override;
    controls::MessageBoxAnswer messageBox(std::string_view text, std::string_view title,
                                          controls::MessageBoxButtons buttons) override;
    /// On the UI thread the work runs on a thread of its own while a local
    /// event loop serves the window; elsewhere it simply runs.
    /// A modal QInputDialog owned by the window, or the next answer set
    /// for tests.
    std::optional<std::string> inputBox(std::string_view prompt) override;
    void runWhileHandlingEvents(const std::function<void()>& work) override;
    /// Web addresses only, through the desktop's default browser (or the
    /// opener set for tests).
    void openAddress(const std::string& address) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() const override;

    /// The answer of the next input box, given without showing it (nothing
    /// cancels it). Answers queue up.
    void setNextInput(std::optional<std::string> answer);

    /// Replaces the way addresses are opened (tests record them instead).
    void setAddressOpener(std::function<void(const QUrl&)> opener);

private:
    void runAddDealCard(controls::DealCardSlot& slot, std::uint64_t generation);

    MessageBoxes& boxes_;
    AddCardJob addCard_;
    ClearCardsJob clearCards_;
    std::function<void(const QUrl&)> openAddress_;
    AlertJob openAlert_;
    std::deque<std::optional<std::string>> nextInputs_;
    UiThreadGate gate_;
};

} // namespace tessaro::desktop
