#include "cli/SearchReport.h"

#include "search/DealRow.h"
#include "search/UpdateTime.h"
#include "util/text/TerminalText.h"

#include <nlohmann/json.hpp>

namespace tessaro::cli {

namespace {

using Json = nlohmann::ordered_json;
using search::ResultColumn;

Json fourCells(const search::ResultRow& row, int firstColumn)
{
    Json cells = Json::array();
    for (int i = 0; i < 4; ++i)
        cells.push_back(row[static_cast<std::size_t>(firstColumn + i)]);
    return cells;
}

Json rowObject(const search::ResultRow& row, const CardRecord& card)
{
    const auto cell = [&](int column) -> const std::string& { return row[static_cast<std::size_t>(column)]; };
    // Keys in the order of the table's columns, so the document reads like the table.
    Json object = Json::object();
    object["rowNumber"] = search::cellInteger(cell(ResultColumn::RowNumber));
    object["title"] = cell(ResultColumn::Title);
    object["description"] = cell(ResultColumn::Description);
    object["priceText"] = cell(ResultColumn::PriceText);
    // Rows of the monitoring cycle hold a date-and-time text here; the
    // parser passes decimal seconds through unchanged and reads both.
    object["updateTime"] = search::parseUpdateTime(cell(ResultColumn::UpdateTime));
    object["platformText"] = cell(ResultColumn::PlatformText);
    object["dealLink"] = cell(ResultColumn::DealLink);
    object["directLink"] = cell(ResultColumn::DirectLink);
    object["couponUrl"] = fourCells(row, ResultColumn::CouponUrl1);
    object["couponText"] = fourCells(row, ResultColumn::CouponText1);
    object["pictureUrl"] = cell(ResultColumn::PictureUrl);
    object["pictureBytes"] = card.pictureBytes;
    object["cardDescription"] = card.description;
    return object;
}

Json siteObject(const search::SiteOutcome& outcome)
{
    Json object = Json::object();
    object["site"] = std::string(search::siteInfo(outcome.site).name);
    object["rows"] = outcome.rows;
    object["failure"] = outcome.failure.empty() ? Json(nullptr) : Json(outcome.failure);
    return object;
}

} // namespace

std::string searchReportJson(std::string_view status, const std::vector<search::SiteOutcome>& sites,
                             const std::vector<search::ResultRow>& rows, const std::vector<CardRecord>& cards)
{
    Json report = Json::object();
    report["status"] = std::string(status);
    Json& siteList = report["sites"] = Json::array();
    for (const search::SiteOutcome& outcome : sites)
        siteList.push_back(siteObject(outcome));
    Json& list = report["rows"] = Json::array();
    const CardRecord noCard;
    for (std::size_t i = 0; i < rows.size(); ++i)
        list.push_back(rowObject(rows[i], i < cards.size() ? cards[i] : noCard));
    // Escaped where the library leaves DEL and C1 controls raw, since the
    // report may go straight to a terminal.
    return util::terminalJson(report.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

} // namespace tessaro::cli
