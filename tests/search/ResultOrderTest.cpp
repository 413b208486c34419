// The place of a new deal in the result table, checked against the plain
// walk the table's order is defined by: from row 0, the first row whose
// time column, read as a signed integer, is earlier than the deal's time.
// Rows appended at the end or rewritten may stand out of order; the place is
// still that of the walk.
#include "search/DealRow.h"
#include "search/ResultTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessaro::search::result_order_test {
namespace {

// The table's time column and row numbers as the walk defines them.
struct ReferenceTable {
    std::vector<std::string> times;
    std::vector<std::string> numbers;

    int insert(std::int64_t time)
    {
        std::size_t index = 0;
        while (index < times.size() && cellInteger(times[index]) >= time)
            ++index;
        times.insert(times.begin() + static_cast<std::ptrdiff_t>(index), std::to_string(time));
        numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(index), std::to_string(times.size()));
        return static_cast<int>(index);
    }
};

std::vector<std::string> column(const ResultTable& table, int col)
{
    std::vector<std::string> cells;
    for (int row = 0; row < table.rowCount(); ++row)
        cells.push_back(table.cell(row, col));
    return cells;
}

DealItem dealAt(std::int64_t time)
{
    DealItem deal;
    deal.title = "deal";
    deal.updateTime = time;
    return deal;
}

TEST(ResultOrder, InsertionMatchesTheWalkWhateverTheRowsHold)
{
    std::mt19937 random(20230512);
    // Few distinct times, so that equal times are common.
    std::uniform_int_distribution<std::int64_t> time(-3, 12);
    std::uniform_int_distribution<int> action(0, 19);
    const std::vector<std::string> monitoredTimes{"2023-05-12 10:30:15", "7", "", "-2x", "99999999999999999999"};

    for (int round = 0; round < 20; ++round) {
        ResultTable table;
        const auto generation = table.clear();
        ReferenceTable reference;
        for (int step = 0; step < 300; ++step) {
            const int what = action(random);
            if (what == 0 && !reference.times.empty()) {
                // A row the monitoring cycle appends, with its own time text.
                ResultRow row;
                row[ResultColumn::UpdateTime] = monitoredTimes[random() % monitoredTimes.size()];
                row[ResultColumn::RowNumber] = std::to_string(reference.times.size() + 1);
                ASSERT_EQ(table.appendRow(row, generation), static_cast<int>(reference.times.size()));
                reference.times.push_back(row[ResultColumn::UpdateTime]);
                reference.numbers.push_back(row[ResultColumn::RowNumber]);
            } else if (what == 1 && !reference.times.empty()) {
                // A time cell rewritten in place.
                const int row = static_cast<int>(random() % reference.times.size());
                const std::string text = std::to_string(time(random));
                ASSERT_TRUE(table.setCell(row, ResultColumn::UpdateTime, text));
                reference.times[static_cast<std::size_t>(row)] = text;
            } else {
                const std::int64_t t = time(random);
                ASSERT_EQ(insertDealRow(table, dealAt(t), generation), reference.insert(t)) << "time " << t;
            }
        }
        EXPECT_EQ(column(table, ResultColumn::UpdateTime), reference.times);
        EXPECT_EQ(column(table, ResultColumn::RowNumber), reference.numbers);
    }
}

TEST(ResultOrder, ClearingStartsAnOrderedTableAgain)
{
    ResultTable table;
    auto generation = table.clear();
    ResultRow late;
    late[ResultColumn::UpdateTime] = "500";
    ASSERT_TRUE(insertDealRow(table, dealAt(100), generation));
    ASSERT_TRUE(table.appendRow(late, generation)); // out of order: 100 above 500
    EXPECT_EQ(insertDealRow(table, dealAt(300), generation), 0);
    EXPECT_EQ(insertDealRow(table, dealAt(200), generation), 1);

    generation = table.clear();
    for (std::int64_t t : {1, 3, 2, 3, 0})
        ASSERT_TRUE(insertDealRow(table, dealAt(t), generation));
    EXPECT_EQ(column(table, ResultColumn::UpdateTime), (std::vector<std::string>{"3", "3", "2", "1", "0"}));
}

} // namespace
} // namespace tessaro::search::result_order_test
