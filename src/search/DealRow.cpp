#include "search/DealRow.h"

#include <string>

namespace tessaro::search {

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

std::optional<int> insertDealRow(ResultTable& table, const DealItem& deal, ResultTable::Generation generation)
{
    // The cells are built before the table's mutex is taken, so readers wait
    // only for the search and the insertion.
    return table.insertByTime(dealRowCells(deal), deal.updateTime, generation);
}

} // namespace tessaro::search
