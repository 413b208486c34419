#include "cli/ProgressPrinter.h"

namespace tessaro::cli {

ProgressPrinter::ProgressPrinter(std::ostream& out) : out_(out)
{
}

void ProgressPrinter::status(const std::string& text)
{
    std::lock_guard lock(mutex_);
    out_ << "status: " << text << '\n' << std::flush;
}

void ProgressPrinter::card(const app::DealCard& card)
{
    std::lock_guard lock(mutex_);
    ++cards_;
    out_ << "card " << cards_ << " at row " << card.rowIndex << ": " << card.title << " | " << card.priceText
         << " | " << card.platformText << '\n'
         << std::flush;
}

} // namespace tessaro::cli
