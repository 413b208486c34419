#include "search/DealRow.h"

#include "util/text/AsciiText.h"

#include <string>

namespace tessaro::search {

std::int64_t cellInteger(std::string_view text)
{
    return util::leadingInteger(text);
}

ResultRow dealRowCells(const DealItem& deal)
{
    ResultRow cells;
    cells[ResultColumn::Title] = deal.title;
    cells[ResultColumn::Description] = deal.description;
    cells[ResultColumn::PriceText] = deal.priceText;
    cells[ResultColumn::UpdateTime] = std::to_string(deal.updateTime);
    cells[ResultColumn::PlatformText] = deal.platformText;
    cells[ResultColumn::DealLink] = deal.dealLink;
    cells[ResultColumn::DirectLink] = deal.directLink;
    for (std::size_t i = 0; i < deal.couponUrl.size(); ++i) {
        cells[ResultColumn::CouponUrl1 + i] = deal.couponUrl[i];
        cells[ResultColumn::CouponText1 + i] = deal.couponText[i];
    }
    cells[ResultColumn::PictureUrl] = deal.pictureUrl;
    return cells;
}

std::optional<int> insertDealRow(ResultTable& table, const DealItem& deal,
                                 ResultTable::Generation generation)
{
    // Build the cells before taking the table's mutex, so readers wait only
    // for the walk and the insertion.
    ResultRow cells = dealRowCells(deal);
    return table.editRows(generation, [&](ResultTable::Rows& rows) {
        std::size_t index = 0;
        while (index < rows.size()
               && cellInteger(rows[index][ResultColumn::UpdateTime]) >= deal.updateTime)
            ++index;
        cells[ResultColumn::RowNumber] = std::to_string(rows.size() + 1);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), std::move(cells));
        return static_cast<int>(index);
    });
}

} // namespace tessaro::search
