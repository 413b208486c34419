/*
 * Converts monitor rules to and from rows of the monitor list, cell by column index, with the
 * row's state image standing for the tick, and provides the list's fixed column headers and
 * widths.
 */
#include "monitor/MonitorEntry.h"

namespace tessaro::monitor {

const std::array<MonitorColumnHeader, MonitorColumnCount>& monitorListColumns()
{
    // A function-local static, built once on the first call; every caller gets a reference to the
    // same array.
    static const std::array<MonitorColumnHeader, MonitorColumnCount> columns{{
        {"No.", 40},
        {"监控词", 80},
        {"过滤词", 80},
        {"最低价格", 60},
        {"最高价格", 60},
        {"筛选平台", 80},
        {"筛选电商", 60},
        {"推送方式", 100},
    }};
    return columns;
}

MonitorEntry MonitorEntry::fromRow(const controls::ReportRow& row)
{
    // A column past the row's end reads as empty, so a short row gives blank trailing fields
    // instead of failing.
    auto cell = [&row](int column) {
        const auto at = static_cast<std::size_t>(column);
        return at < row.cells.size() ? row.cells[at] : std::string();
    };
    MonitorEntry entry;
    entry.number = cell(NumberColumn);
    entry.words = cell(WordsColumn);
    entry.excludeWords = cell(ExcludeWordsColumn);
    entry.minPrice = cell(MinPriceColumn);
    entry.maxPrice = cell(MaxPriceColumn);
    entry.sites = cell(SitesColumn);
    entry.shops = cell(ShopsColumn);
    entry.pushTarget = cell(PushTargetColumn);
    // Any nonzero state image counts as ticked, while toRow writes back only 1 or 0.
    entry.active = row.stateImage != 0;
    return entry;
}

controls::ReportRow MonitorEntry::toRow() const
{
    controls::ReportRow row;
    row.stateImage = active ? 1 : 0;
    row.cells = {number, words, excludeWords, minPrice, maxPrice, sites, shops, pushTarget};
    return row;
}

} // namespace tessaro::monitor
