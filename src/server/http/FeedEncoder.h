#pragma once

#include "server/store/StoreRecords.h"

#include <string>
#include <vector>

namespace tessaro::server {

/// The most deals one feed carries: the newest ones.
inline constexpr int FeedDealLimit = 300;

/// The feed reply the program's monitoring pass reads: "<json>", one JSON
/// object of parallel arrays (one element per deal, in the order given,
/// every array as long as "biaoti"), "</json>". Each member is encoded as
/// the program decodes it: "biaoti" and "neirong" percent-encoded from
/// UTF-8, "gxshijian" with "+" for every blank, the other members as
/// stored. "<", ">" and "&" inside strings are written as \u escapes, so no
/// value can end the "<json>" part early.
///
/// One member more than the program has always read: "shidi", "1" for a
/// deal whose `historicLows` element is set (the lowest price of its item
/// in 90 days), else "" (also when `historicLows` is shorter). A program that
/// does not know the member passes over it.
std::string encodeDealFeed(const std::vector<StoredDeal>& deals, const std::vector<bool>& historicLows = {});

} // namespace tessaro::server
