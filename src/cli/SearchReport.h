#pragma once

#include "cli/CardRecorder.h"
#include "search/ResultColumn.h"
#include "search/SearchController.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::cli {

/// The outcome of a search as `tessaro-cli search` prints it: one JSON
/// document {"status": …, "sites": […], "rows": […]} with one object per
/// ticked site ({"site": name, "rows": n, "failure": text or null}) and one object per result row in
/// table order, its numbers as numbers, its four coupon links and texts as
/// arrays, and what its card showed beside the table (`cards[i]` belongs to
/// row i; a row without a record shows an empty description and no picture).
/// Text that is not valid UTF-8 is written with U+FFFD in its place.
std::string searchReportJson(std::string_view status, const std::vector<search::SiteOutcome>& sites,
                             const std::vector<search::ResultRow>& rows, const std::vector<CardRecord>& cards);

} // namespace tessaro::cli
