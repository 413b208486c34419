#pragma once

#include "client/PriceHistory.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// `tessaro-cli history LINK`: asks the service for the prices it saw for
/// the item of LINK and prints them (historyText). Exit 1 when the service
/// cannot be reached, 2 on bad usage.
int runHistoryCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

/// A price history as the command prints it: the item, one line per price
/// ("YYYY-MM-DD HH:MM  PRICE  SITE", local time), oldest first, and the
/// lowest of the last 90 days ("none" when there is none).
std::string historyText(const client::PriceHistory& history);

} // namespace tessaro::cli
