#pragma once

#include "util/text/Bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::controls {

/// The buttons a message box offers.
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };

/// The button the user answered a message box with.
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

/// What the addDealCard job shows of one new result row.
struct DealCard {
    int rowIndex = -1;      ///< the row's index in the result table; -1 puts the card at the top
    std::string updateTime; ///< the row's update-time column: decimal seconds or a date-and-time text
    std::string title;
    std::string description;
    std::string priceText;
    std::string platformText;
    std::array<std::string, 4> couponText; ///< empty texts for the links a deal lacks
    util::Bytes pictureBytes;              ///< empty when the download failed
};

/// The hand-over record as the addDealCard job sees it. A worker fills it,
/// asks for the job and waits until the job acknowledges; nothing rewrites
/// the record before that.
class DealCardSlot {
public:
    /// The card to build for a request made in search generation
    /// `generation`; null when that search is over (the result table has been
    /// cleared since), and the job then only acknowledges.
    virtual const DealCard* cardFor(std::uint64_t generation) const = 0;
    /// Sets the acknowledgement flag, releasing the worker that waits for it.
    /// The job calls it exactly once, when its card is complete or dropped.
    virtual void acknowledge() = 0;

protected:
    ~DealCardSlot() = default;
};

/// The way the core has the UI thread run its named jobs and show message
/// boxes. The desktop implementation posts the jobs to the window's event
/// loop; the headless one runs them on the calling thread.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;

    /// Asks the UI thread to run the addDealCard job (label 标签添加列表框) for
    /// the row in `slot`, which belongs to search generation `generation`.
    /// Returns without waiting for the job; the job reads the card through
    /// slot.cardFor(generation), builds it and then calls slot.acknowledge(),
    /// also when it drops a card of a finished search.
    virtual void addDealCard(DealCardSlot& slot, std::uint64_t generation) = 0;

    /// Removes every card; called on the UI thread when the result table is
    /// cleared for a new search.
    virtual void clearCards() = 0;

    /// Asks the UI thread to run the openAlertPopup job (label 标签载入提示窗口):
    /// the alert popup with `title` on its title line and `message` as its
    /// message, and the alert sound. Returns without waiting for the job; any
    /// thread may call.
    virtual void openAlertPopup(const std::string& title, const std::string& message) = 0;
    /// Asks the UI thread to run the probe loader (label 标签载入超文本浏览框):
    /// `job` makes the hidden browser navigate to its pending address.
    /// Returns without waiting for the job.
    virtual void loadProbe(std::function<void()> job) = 0;

    /// Shows a message box owned by the main window and returns the answer.
    /// Called on the UI thread.
    virtual MessageBoxAnswer messageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) = 0;

    /// Shows an input box owned by the main window with `prompt` and an
    /// empty field; the text entered, or nothing when the user cancelled.
    /// Called on the UI thread.
    virtual std::optional<std::string> inputBox(std::string_view prompt) = 0;

    /// Runs `work`, which may wait for the network, and returns when it is
    /// done. Called on the UI thread: the desktop runs the work on a thread
    /// of its own and goes on handling window events meanwhile, so clicks,
    /// scrolling and cards are served while an action waits; the headless
    /// front end simply runs it.
    virtual void runWhileHandlingEvents(const std::function<void()>& work) = 0;

    /// Hands a web address (http or https) to the user's web browser. Called
    /// on the UI thread.
    virtual void openAddress(const std::string& address) = 0;

    /// Puts text on the clipboard. Called on the UI thread.
    virtual void setClipboardText(const std::string& text) = 0;
    /// The clipboard's text as program text (line breaks as the clipboard
    /// holds them); empty when it holds none. Called on the UI thread.
    virtual std::string clipboardText() const = 0;
};

} // namespace tessaro::controls
