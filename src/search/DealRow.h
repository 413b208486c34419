#pragma once

#include "search/DealItem.h"
#include "search/ResultTable.h"

#include <optional>

namespace tessaro::search {

/// Puts `deal` into `table` at its place by update time, newest first: before
/// the first row whose update-time column, read as a signed integer, is
/// earlier, so it follows every row of the same or a later time. The row's
/// number is the row count after the insertion; its links and picture
/// address come from the deal, its last three columns stay empty. Done in one
/// step under the table's mutex; the place is found by a binary search over
/// the times the table keeps. Returns the new row's index, or none when
/// `generation` is no longer the table's (a new search has begun).
std::optional<int> insertDealRow(ResultTable& table, const DealItem& deal, ResultTable::Generation generation);

/// The cells of `deal` as a row of the table (row number left empty).
ResultRow dealRowCells(const DealItem& deal);

} // namespace tessaro::search
