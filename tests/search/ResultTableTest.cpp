/*
 * Tests the result table and the deal inserter that feeds it: where a deal lands by time, how rows
 * are numbered, how the time column is read as an integer, which writes a generation admits, what
 * out-of-range access returns, how the direct-link look-up keeps up, and how it all behaves under
 * threads. clear() empties the table and hands back a new generation. Every write carries a
 * generation and is refused unless it is the current one. A fresh table takes currentGeneration()
 * without a clear.
 */
#include "search/DealRow.h"
#include "search/ResultTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::search::result_table_test {
namespace {

// An empty title becomes "deal " and the time, so dealAt(300) is titled "deal 300"; tests that
// must tell rows apart pass their own title.
DealItem dealAt(std::int64_t updateTime, std::string title = {})
{
    DealItem deal;
    deal.title = title.empty() ? "deal " + std::to_string(updateTime) : std::move(title);
    deal.updateTime = updateTime;
    return deal;
}

// Reads one column from row 0 down, so a whole column can be compared with an expected vector in
// one check.
std::vector<std::string> column(const ResultTable& table, int col)
{
    std::vector<std::string> cells;
    for (int row = 0; row < table.rowCount(); ++row)
        cells.push_back(table.cell(row, col));
    return cells;
}

TEST(InsertDealRow, OrdersNewestFirstAndNumbersByArrival)
{
    ResultTable table;
    const auto generation = table.clear();
    std::vector<int> indexes;
    int arrival = 0;
    // Trace: 100 goes to 0. Then 300 goes to 0, since 100 is earlier. Then 200 goes to 1, after
    // 300 and before 100. The last 300 goes to 1, because an equal time is not earlier and is
    // passed.
    for (std::int64_t time : {100, 300, 200, 300})
        indexes.push_back(*insertDealRow(table, dealAt(time, "arrival " + std::to_string(++arrival)), generation));

    EXPECT_EQ(indexes, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(column(table, ResultColumn::UpdateTime), (std::vector<std::string>{"300", "300", "200", "100"}));
    // Row numbers count arrivals (1 to 4) and stay with their row as later inserts push it down.
    EXPECT_EQ(column(table, ResultColumn::RowNumber), (std::vector<std::string>{"2", "4", "3", "1"}));
    EXPECT_EQ(column(table, ResultColumn::Title),
              (std::vector<std::string>{"arrival 2", "arrival 4", "arrival 3", "arrival 1"}));
}

TEST(InsertDealRow, FillsEveryColumnFromTheDeal)
{
    DealItem deal;
    deal.rowNumber = "99"; // the inserter numbers the row itself
    deal.title = "标题";
    deal.description = "说明";
    deal.priceText = "¥9.9";
    deal.updateTime = -5;
    deal.platformText = "京东 什么值得买 ";
    deal.dealLink = "https://deal.example/p/1";
    deal.directLink = "https://deal.example/go/1";
    deal.couponUrl = {"u1", "u2", "u3", "u4"};
    deal.couponText = {"t1", "t2", "t3", "t4"};
    deal.pictureUrl = "https://img.example/1.jpg";
    deal.pictureBytes = "\x89PNG";

    ResultTable table;
    // The table was never cleared, so currentGeneration() is what lets this write through.
    ASSERT_EQ(insertDealRow(table, deal, table.currentGeneration()), 0);
    // The number is the table's own count, not the deal's "99". The time is the integer written as
    // text. The last three cells stay empty because the deal fills none of them. The picture bytes
    // appear in no cell.
    const ResultRow expected{"1",
                             "标题",
                             "说明",
                             "¥9.9",
                             "-5",
                             "京东 什么值得买 ",
                             "https://deal.example/p/1",
                             "https://deal.example/go/1",
                             "u1",
                             "u2",
                             "u3",
                             "u4",
                             "t1",
                             "t2",
                             "t3",
                             "t4",
                             "https://img.example/1.jpg",
                             "",
                             "",
                             ""};
    EXPECT_EQ(table.row(0), expected);
}

TEST(InsertDealRow, ReadsTheTimeColumnAsASignedInteger)
{
    ResultTable table;
    const auto generation = table.clear();
    // A monitoring row carries a date text in the time column; read as an
    // integer it is 2023, older than any deal's seconds.
    ResultRow monitored;
    monitored[ResultColumn::RowNumber] = "1";
    monitored[ResultColumn::UpdateTime] = "2023-05-12 10:30:15";
    ASSERT_EQ(table.appendRow(monitored, generation), 0);
    // 1691980622 is not earlier than nothing and lands above the row read as 2023, which moves to
    // row 1.
    EXPECT_EQ(insertDealRow(table, dealAt(1691980622), generation), 0);
    // -10 passes both 1691980622 and 2023, which are later, and lands at the end, index 2.
    EXPECT_EQ(insertDealRow(table, dealAt(-10), generation), 2);
    // -3 passes the two larger times, then stops at -10, which is earlier, so it also lands at 2.
    EXPECT_EQ(insertDealRow(table, dealAt(-3), generation), 2);

    // The parse takes an optional sign and leading digits, stops at the first other character, and
    // gives 0 when there are no digits.
    EXPECT_EQ(cellInteger("-42"), -42);
    EXPECT_EQ(cellInteger("+7"), 7);
    EXPECT_EQ(cellInteger("12abc"), 12);
    EXPECT_EQ(cellInteger(""), 0);
    EXPECT_EQ(cellInteger("abc"), 0);
    // Overflow clamps to the largest value, and to its negation for a minus sign.
    EXPECT_EQ(cellInteger("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(cellInteger("-99999999999999999999"), -std::numeric_limits<std::int64_t>::max());
}

TEST(ResultTable, RefusesWritesOfAStaleGeneration)
{
    ResultTable table;
    const auto old = table.clear();
    ASSERT_TRUE(insertDealRow(table, dealAt(1), old));
    // Each clear yields a generation unlike the one before and empties the rows.
    const auto current = table.clear();
    EXPECT_NE(current, old);
    EXPECT_EQ(table.currentGeneration(), current);
    EXPECT_EQ(table.rowCount(), 0);

    // Writes under the old generation return nullopt and add nothing.
    EXPECT_EQ(insertDealRow(table, dealAt(2), old), std::nullopt);
    EXPECT_EQ(table.appendRow(ResultRow{}, old), std::nullopt);
    EXPECT_EQ(table.rowCount(), 0);

    ASSERT_EQ(insertDealRow(table, dealAt(3), current), 0);
    // The generation-checked setCell refuses a late write into a row of the new search.
    EXPECT_FALSE(table.setCell(old, 0, ResultColumn::TrueDirectLink, "late"));
    EXPECT_TRUE(table.setCell(current, 0, ResultColumn::TrueDirectLink, "https://shop.example/1"));
    EXPECT_EQ(table.cell(0, ResultColumn::TrueDirectLink), "https://shop.example/1");
    EXPECT_EQ(table.cell(0, ResultColumn::RowNumber), "1"); // numbering starts afresh
}

TEST(ResultTable, OutOfRangeAccessIsAnEmptyValue)
{
    ResultTable table;
    ASSERT_TRUE(insertDealRow(table, dealAt(1), table.currentGeneration()));
    // Rows past the end, negative rows and the column index Count all read as an empty string
    // rather than failing.
    EXPECT_EQ(table.cell(1, 0), "");
    EXPECT_EQ(table.cell(-1, 0), "");
    EXPECT_EQ(table.cell(0, ResultColumn::Count), "");
    EXPECT_EQ(table.row(1), std::nullopt);
    EXPECT_FALSE(table.setCell(0, -1, "x"));
    EXPECT_FALSE(table.setCell(1, 0, "x"));
    // Added is a writable column, unlike index Count.
    EXPECT_TRUE(table.setCell(0, ResultColumn::Added, "x"));
    EXPECT_EQ(table.cell(0, ResultColumn::Added), "x");
}

// The direct-link look-up follows every way a row comes, changes and goes.
TEST(ResultTable, KnowsWhichDirectLinksItHolds)
{
    ResultTable table;
    const auto generation = table.currentGeneration();
    ResultRow cells{};
    cells[ResultColumn::DirectLink] = "https://shop.example/a";
    ASSERT_TRUE(table.appendRow(cells, generation));
    ASSERT_TRUE(table.appendRow(cells, generation));
    // Both appended rows have an empty time, which reads as 0. That is not earlier than 0, so the
    // walk passes both and the row lands at 2.
    ASSERT_EQ(table.insertByTime(ResultRow{}, 0, generation), 2);
    EXPECT_TRUE(table.holdsDirectLink("https://shop.example/a"));
    EXPECT_FALSE(table.holdsDirectLink("")); // rows without one never match
    EXPECT_FALSE(table.holdsDirectLink("https://shop.example/b"));

    // Rewriting one of two rows keeps the link known; rewriting both drops it.
    ASSERT_TRUE(table.setCell(0, ResultColumn::DirectLink, "https://shop.example/b"));
    EXPECT_TRUE(table.holdsDirectLink("https://shop.example/a"));
    EXPECT_TRUE(table.holdsDirectLink("https://shop.example/b"));
    ASSERT_TRUE(table.setCell(1, ResultColumn::DirectLink, ""));
    EXPECT_FALSE(table.holdsDirectLink("https://shop.example/a"));

    // Clearing also forgets every link the look-up held.
    table.clear();
    EXPECT_FALSE(table.holdsDirectLink("https://shop.example/b"));
}

// Workers insert while others read; the table stays ordered and numbered.
TEST(ResultTableConcurrency, ParallelInsertionsStayOrderedAndNumbered)
{
    ResultTable table;
    const auto generation = table.clear();
    constexpr int Writers = 4;
    constexpr int PerWriter = 400;
    std::atomic<bool> done{false};

    // No clear runs in this test, so the row count only grows and row(count - 1) stays in range.
    // The reader checks that every row it sees is full width and already numbered.
    std::thread reader([&] {
        while (!done.load()) {
            const int count = table.rowCount();
            if (count > 0) {
                EXPECT_EQ(table.row(count - 1)->size(), static_cast<std::size_t>(ResultColumn::Count));
                EXPECT_FALSE(table.cell(0, ResultColumn::RowNumber).empty());
            }
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < PerWriter; ++i) {
                // Few distinct times, so equal times arrive from several threads.
                const std::int64_t time = (i * 7 + w * 3) % 10;
                ASSERT_TRUE(insertDealRow(table, dealAt(time), generation));
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    done = true;
    reader.join();

    ASSERT_EQ(table.rowCount(), Writers * PerWriter);
    // Index 0 is unused; numbers must be 1 to 1600, each seen once.
    std::vector<bool> seen(Writers * PerWriter + 1, false);
    for (int row = 0; row < table.rowCount(); ++row) {
        const int number = std::stoi(table.cell(row, ResultColumn::RowNumber));
        ASSERT_TRUE(number >= 1 && number <= Writers * PerWriter && !seen[number]) << number;
        seen[number] = true;
        if (row > 0) {
            const auto earlierTime = std::stoll(table.cell(row - 1, ResultColumn::UpdateTime));
            const auto time = std::stoll(table.cell(row, ResultColumn::UpdateTime));
            ASSERT_GE(earlierTime, time) << row;
            // Among equal times the earlier arrival comes first.
            if (earlierTime == time) {
                // Equal times keep arrival order because an insert passes every row of the same
                // time.
                ASSERT_LT(std::stoi(table.cell(row - 1, ResultColumn::RowNumber)), number) << row;
            }
        }
    }
}

// Searches restart while workers insert: no row of an old search survives.
TEST(ResultTableConcurrency, ClearsRaceInsertionsWithoutMixingGenerations)
{
    ResultTable table;
    table.clear();
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; !done.load(); ++i) {
                const auto generation = table.currentGeneration();
                // The title records the generation the worker read. An insert under a generation
                // that a clear has already replaced is refused, so its title can never reach the
                // final table.
                insertDealRow(table, dealAt((i + w) % 5, std::to_string(generation)), generation);
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        std::this_thread::yield();
        // Each clear races the writers, and their next reads of currentGeneration pick up the new
        // value.
        table.clear();
    }
    done = true;
    for (auto& writer : writers)
        writer.join();

    const std::string current = std::to_string(table.currentGeneration());
    const auto titles = column(table, ResultColumn::Title);
    EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return t == current; }));
    auto numbers = column(table, ResultColumn::RowNumber);
    std::vector<int> sorted;
    for (const auto& n : numbers)
        sorted.push_back(std::stoi(n));
    std::sort(sorted.begin(), sorted.end());
    // Numbers must run 1 to n with no gap. They restart on each clear, and no refused write may
    // use one up.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], static_cast<int>(i) + 1);
}

} // namespace
} // namespace tessaro::search::result_table_test
