/*
 * Writes progress lines to one stream under a single mutex, so lines from different threads never
 * interleave. Every text passes through terminalText, and each line is flushed at once.
 */
#include "cli/ProgressPrinter.h"

#include "util/text/TerminalText.h"

namespace tessaro::cli {

ProgressPrinter::ProgressPrinter(std::ostream& out) : out_(out)
{
}

void ProgressPrinter::status(const std::string& text)
{
    std::lock_guard lock(mutex_);
    out_ << "status: " << util::terminalText(text) << '\n' << std::flush;
}

void ProgressPrinter::card(const controls::DealCard& card)
{
    std::lock_guard lock(mutex_);
    // The counter is raised under the same lock as the write, so card numbers start at 1 and
    // follow the order in which the lines appear.
    ++cards_;
    out_ << "card " << cards_ << " at row " << card.rowIndex << ": " << util::terminalText(card.title) << " | "
         << util::terminalText(card.priceText) << " | " << util::terminalText(card.platformText) << '\n'
         << std::flush;
}

void ProgressPrinter::notice(std::string_view prefix, const std::string& text)
{
    std::lock_guard lock(mutex_);
    out_ << prefix << util::terminalText(text) << '\n' << std::flush;
}

} // namespace tessaro::cli
