/*
 * Runs every UI job of the interface at once on the calling thread, with no window. Most jobs take
 * the one mutex, print a line cleaned by util::terminalText to the output stream, and append the
 * raw texts to a record list; the getters copy those lists out under the same lock. Answers to
 * message boxes and input boxes come from the Options fixed at construction; options_ is only
 * written by the constructor.
 */
#include "controls/HeadlessUiDispatcher.h"

#include "util/text/TerminalText.h"

#include <utility>

namespace tessaro::controls {

namespace {

// Whether a box with `buttons` has a button for `answer`. YesNoCancel accepts anything but Ok. The
// trailing false covers an enum value outside the four cases, and messageBox then falls back to
// its default answer.
bool offers(MessageBoxButtons buttons, MessageBoxAnswer answer)
{
    switch (buttons) {
    case MessageBoxButtons::Ok:
        return answer == MessageBoxAnswer::Ok;
    case MessageBoxButtons::OkCancel:
        return answer == MessageBoxAnswer::Ok || answer == MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo:
        return answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::No;
    case MessageBoxButtons::YesNoCancel:
        return answer != MessageBoxAnswer::Ok;
    }
    return false;
}

} // namespace

// clipboardText_ is declared after options_, so it is built from the already-moved options_ and
// not from the moved-from parameter.
HeadlessUiDispatcher::HeadlessUiDispatcher(std::ostream& out, Options options)
    : out_(out), options_(std::move(options)), clipboardText_(options_.clipboardText)
{
}

// The callback runs under the lock, so cards are handed over one at a time. A null card (finished
// search) or an empty onCard drops the card silently.
void HeadlessUiDispatcher::addDealCard(DealCardSlot& slot, std::uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        if (const DealCard* card = slot.cardFor(generation); card && options_.onCard)
            options_.onCard(*card);
    }
    // Always acknowledged, so the worker goes on even when the card was dropped.
    slot.acknowledge();
}

void HeadlessUiDispatcher::clearCards()
{
    std::lock_guard lock(mutex_);
    if (options_.onClearCards)
        options_.onClearCards();
}

void HeadlessUiDispatcher::openAlertPopup(const std::string& title, const std::string& message)
{
    std::lock_guard lock(mutex_);
    // Only the printed copy is cleaned of control characters; the record keeps the texts
    // unchanged.
    out_ << "alert: " << util::terminalText(title) << " | " << util::terminalText(message) << '\n' << std::flush;
    alerts_.push_back({title, message});
}

// Runs without the lock. An empty function is skipped rather than called.
void HeadlessUiDispatcher::loadProbe(std::function<void()> job)
{
    if (job)
        job();
}

MessageBoxAnswer HeadlessUiDispatcher::messageBox(std::string_view text, std::string_view title,
                                                  MessageBoxButtons buttons)
{
    // The preset is replaced when the box lacks it. For example, preset Yes on an OkCancel box
    // gives Cancel, and preset Ok on a YesNo box gives No. The options are read before the lock
    // because nothing writes them after construction.
    MessageBoxAnswer answer = options_.answer;
    if (!offers(buttons, answer))
        answer = buttons == MessageBoxButtons::Ok    ? MessageBoxAnswer::Ok
               : buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No
                                                     : MessageBoxAnswer::Cancel;

    std::lock_guard lock(mutex_);
    // Several outcomes are shown as a title over an empty text.
    // Boxes quote what services and sites said; their lines stay lines.
    out_ << util::terminalText(title, util::LineEnds::Keep);
    // The separator appears only between two non-empty parts. Title "Done" with empty text prints
    // just "Done".
    if (!title.empty() && !text.empty())
        out_ << ": ";
    out_ << util::terminalText(text, util::LineEnds::Keep) << '\n' << std::flush;
    // The record holds the answer actually returned, not the preset.
    messageBoxes_.push_back({std::string(text), std::string(title), buttons, answer});
    return answer;
}

void HeadlessUiDispatcher::runWhileHandlingEvents(const std::function<void()>& work)
{
    // No window events to serve meanwhile.
    work();
}

std::optional<std::string> HeadlessUiDispatcher::inputBox(std::string_view prompt)
{
    std::lock_guard lock(mutex_);
    out_ << util::terminalText(prompt, util::LineEnds::Keep) << '\n' << std::flush;
    // Input boxes are printed but not recorded. An empty optional in the options reads as a
    // cancel.
    return options_.inputText;
}

void HeadlessUiDispatcher::openAddress(const std::string& address)
{
    std::lock_guard lock(mutex_);
    out_ << "打开：" << util::terminalText(address) << '\n' << std::flush;
    openedAddresses_.push_back(address);
}

void HeadlessUiDispatcher::setClipboardText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    out_ << "剪贴板：\n" << util::terminalText(text, util::LineEnds::Keep) << '\n' << std::flush;
    clipboardText_ = text;
}

// Returns a copy, so the caller can read it while other threads keep appending.
std::vector<std::string> HeadlessUiDispatcher::openedAddresses() const
{
    std::lock_guard lock(mutex_);
    return openedAddresses_;
}

std::string HeadlessUiDispatcher::clipboardText() const
{
    std::lock_guard lock(mutex_);
    return clipboardText_;
}

std::vector<HeadlessUiDispatcher::MessageBoxRecord> HeadlessUiDispatcher::messageBoxes() const
{
    std::lock_guard lock(mutex_);
    return messageBoxes_;
}

std::vector<HeadlessUiDispatcher::AlertRecord> HeadlessUiDispatcher::alerts() const
{
    std::lock_guard lock(mutex_);
    return alerts_;
}

} // namespace tessaro::controls
