#pragma once

#include "controls/UiDispatcher.h"

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::controls {

/// The UI jobs of the front end without a window: each runs at once on the
/// calling thread. A card goes to a consumer callback; a message box is
/// printed to the output stream, recorded, and answered from a preset answer;
/// an opened address and a clipboard text are printed and recorded as well.
/// What is printed goes without control characters (the records keep the
/// texts as they were), since it quotes sites and services to a terminal.
/// Safe to call from several threads; the callbacks run one at a time.
class HeadlessUiDispatcher final : public UiDispatcher {
public:
    struct Options {
        /// The answer to every message box. A box without that button gets
        /// OK when it has only OK, No when it offers Yes and No only,
        /// otherwise Cancel (the answer that changes nothing).
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;
        /// Receives every card of the current search, in the order the
        /// cards are made.
        std::function<void(const DealCard&)> onCard;
        /// Runs when the cards are cleared for a new search.
        std::function<void()> onClearCards;
        /// The text every input box is answered with; none cancels it.
        std::optional<std::string> inputText;
        /// What the clipboard holds at the start (the text a paste reads).
        std::string clipboardText;
    };

    /// An alert as it was written.
    struct AlertRecord {
        std::string title;
        std::string message;

        friend bool operator==(const AlertRecord&, const AlertRecord&) = default;
    };

    /// A message box as it was shown.
    struct MessageBoxRecord {
        std::string text;
        std::string title;
        MessageBoxButtons buttons = MessageBoxButtons::Ok;
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;

        friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
    };

    /// `out` receives one line per message box and per alert and must
    /// outlive the dispatcher.
    HeadlessUiDispatcher(std::ostream& out, Options options);

    void addDealCard(DealCardSlot& slot, std::uint64_t generation) override;
    void clearCards() override;
    /// Writes the line "alert: TITLE | MESSAGE" and records the alert.
    void openAlertPopup(const std::string& title, const std::string& message) override;
    /// Runs the loader at once: without a window the caller's thread is the
    /// one that owns the hidden browser.
    void loadProbe(std::function<void()> job) override;
    MessageBoxAnswer messageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) override;
    /// Printed as the prompt line; answered from the options.
    std::optional<std::string> inputBox(std::string_view prompt) override;
    void runWhileHandlingEvents(const std::function<void()>& work) override;
    /// Printed as "打开：ADDRESS".
    void openAddress(const std::string& address) override;
    /// Printed as "剪贴板：" followed by the text on lines of its own.
    void setClipboardText(const std::string& text) override;

    /// Every message box shown so far, oldest first.
    std::vector<MessageBoxRecord> messageBoxes() const;
    /// Every address opened so far, oldest first.
    std::vector<std::string> openedAddresses() const;
    /// The clipboard's text: the text last put on it, or the starting text
    /// of the options until then.
    std::string clipboardText() const override;
    /// Every alert so far, oldest first.
    std::vector<AlertRecord> alerts() const;

private:
    mutable std::mutex mutex_;
    std::ostream& out_;
    Options options_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<std::string> openedAddresses_;
    std::string clipboardText_;
    std::vector<AlertRecord> alerts_;
};

} // namespace tessaro::controls
