#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class QObject;

namespace tessaro::desktop::cards {

// One diagnostic of the card list: the message, the operation that made it
// and the name of the control concerned (empty when there is none).
struct CardListLogEntry {
    std::string message;
    std::string operation;
    std::string control;

    friend bool operator==(const CardListLogEntry&, const CardListLogEntry&) = default;
};

// The card list's debug log. The user never sees it: entries are kept for
// inspection (the newest Capacity of them, so a long run cannot grow it
// without end) and written to the "tessaro.cardlist" logging category, whose
// debug output is off unless enabled through QT_LOGGING_RULES.
class CardListLog {
public:
    static constexpr std::size_t Capacity = 1000;

    void report(std::string_view message, std::string_view operation, const QObject* control = nullptr);

    const std::deque<CardListLogEntry>& entries() const { return entries_; }
    bool contains(std::string_view message) const;
    void clear() { entries_.clear(); }

private:
    std::deque<CardListLogEntry> entries_;
};

} // namespace tessaro::desktop::cards
