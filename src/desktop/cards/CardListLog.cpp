/*
 * Keeps the card list's diagnostics: report turns a message, an operation and a control's object
 * name into an entry, sends it to the debug category, and appends it to a bounded deque that
 * contains searches by message.
 */
#include "desktop/cards/CardListLog.h"

#include <QLoggingCategory>
#include <QObject>

#include <algorithm>
#include <utility>

namespace tessaro::desktop::cards {

namespace {
Q_LOGGING_CATEGORY(cardListCategory, "tessaro.cardlist", QtWarningMsg)
} // namespace

void CardListLog::report(std::string_view message, std::string_view operation, const QObject* control)
{
    CardListLogEntry entry{std::string(message), std::string(operation),
                           control ? control->objectName().toStdString() : std::string()};
    qCDebug(cardListCategory).noquote() << QString::fromStdString(entry.message)
                                        << QString::fromStdString(entry.operation)
                                        << QString::fromStdString(entry.control);
    // At Capacity the oldest entry is dropped first, so the 1001st report evicts the first one.
    if (entries_.size() == Capacity)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
}

bool CardListLog::contains(std::string_view message) const
{
    // Matches whole messages only; operation and control are ignored, and an empty log gives
    // false.
    return std::any_of(entries_.begin(), entries_.end(),
                       [message](const CardListLogEntry& e) { return e.message == message; });
}

} // namespace tessaro::desktop::cards
