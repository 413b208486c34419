/*
 * Holds the result rows behind a mutex, along with three records kept in step with them: the
 * parsed update times, a count of neighbouring pairs out of order, and a count per direct link.
 * Public methods take the lock and check the generation or range. They then call private helpers
 * that assume the lock is held. writeCell, insertAt and clear are the only places that change the
 * rows, so they are the only places that adjust the records.
 */
#include "search/ResultTable.h"

#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::search {

std::int64_t cellInteger(std::string_view text)
{
    return util::leadingInteger(text);
}

bool ResultTable::inRange(int row, int column) const
{
    // The negative check comes before the size_t cast, so a row of -1 cannot wrap to a huge index
    // and pass.
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() && column >= 0 && column < ResultColumn::Count;
}

bool ResultTable::outOfOrder(std::size_t upper) const
{
    // Equal times count as in order, which matches placeOf keeping equal times together. The last
    // row has no lower neighbour, so it yields false.
    return upper + 1 < times_.size() && times_[upper] < times_[upper + 1];
}

// Adds (sign 1) or removes (sign -1) the disorders of the two pairs that
// row `index` belongs to.
void ResultTable::countPairsAround(std::size_t index, int sign)
{
    // With times 5, 9, 3 and index 1, pair (0,1) is out of order (5 < 9) and pair (1,2) is not, so
    // found is 1.
    std::size_t found = 0;
    if (index > 0 && outOfOrder(index - 1))
        ++found;
    if (outOfOrder(index))
        ++found;
    if (sign > 0)
        disorders_ += found;
    else
        disorders_ -= found;
}

void ResultTable::countLink(const std::string& link, int sign)
{
    if (link.empty())
        return;
    if (sign > 0) {
        ++directLinks_[link];
        return;
    }
    const auto found = directLinks_.find(link);
    // Removing a link that is not in the map is ignored. An entry whose count reaches zero is
    // erased, so holdsDirectLink stops reporting it.
    if (found != directLinks_.end() && --found->second == 0)
        directLinks_.erase(found);
}

void ResultTable::writeCell(std::size_t row, int column, std::string_view text)
{
    std::string& cell = (*rows_[row])[static_cast<std::size_t>(column)];
    // The old link is uncounted before the text changes and the new one counted after, so
    // rewriting a link with itself leaves its count unchanged.
    if (column == ResultColumn::DirectLink)
        countLink(cell, -1);
    cell = text;
    if (column == ResultColumn::DirectLink)
        countLink(cell, 1);
    if (column != ResultColumn::UpdateTime)
        return;
    // The two pairs are uncounted with the old time and recounted with the new one, so disorders_
    // stays exact whatever value is written.
    countPairsAround(row, -1);
    times_[row] = cellInteger(text);
    countPairsAround(row, 1);
}

std::size_t ResultTable::placeOf(std::int64_t time) const
{
    const auto notEarlier = [time](std::int64_t rowTime) { return rowTime >= time; };
    // partition_point needs times_ to be non-increasing, which disorders_ == 0 ensures. For
    // example, times 9, 7, 7, 3 and time 7 give index 3, after both 7s.
    if (disorders_ == 0)
        return static_cast<std::size_t>(std::partition_point(times_.begin(), times_.end(), notEarlier)
                                        - times_.begin());
    // A linear walk finds the first earlier time even when the times are out of order, where
    // halving could land anywhere.
    return static_cast<std::size_t>(std::find_if_not(times_.begin(), times_.end(), notEarlier) - times_.begin());
}

void ResultTable::insertAt(std::size_t index, ResultRow&& cells)
{
    const std::int64_t rowTime = cellInteger(cells[ResultColumn::UpdateTime]);
    // The pair the new row splits is counted afresh as two.
    if (index > 0 && outOfOrder(index - 1))
        --disorders_;
    countLink(cells[ResultColumn::DirectLink], 1);
    const auto at = static_cast<std::ptrdiff_t>(index);
    // rows_ and times_ are inserted at the same index, so times_[i] always belongs to row i.
    rows_.insert(rows_.begin() + at, std::make_unique<ResultRow>(std::move(cells)));
    times_.insert(times_.begin() + at, rowTime);
    countPairsAround(index, 1);
}

ResultTable::Generation ResultTable::clear()
{
    std::vector<Row> old;
    std::lock_guard lock(mutex_);
    // Freed after the lock is released, so readers do not wait on it.
    old.swap(rows_);
    times_.clear();
    directLinks_.clear();
    disorders_ = 0;
    // The generation rises even when the table was already empty, so every generation handed out
    // before this call is stale after it.
    return ++generation_;
}

ResultTable::Generation ResultTable::currentGeneration() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

int ResultTable::rowCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

std::string ResultTable::cell(int row, int column) const
{
    std::lock_guard lock(mutex_);
    if (!inRange(row, column))
        return {};
    return (*rows_[static_cast<std::size_t>(row)])[static_cast<std::size_t>(column)];
}

std::optional<ResultRow> ResultTable::row(int row) const
{
    std::lock_guard lock(mutex_);
    if (!inRange(row, 0))
        return std::nullopt;
    return *rows_[static_cast<std::size_t>(row)];
}

bool ResultTable::setCell(int row, int column, std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (!inRange(row, column))
        return false;
    writeCell(static_cast<std::size_t>(row), column, text);
    return true;
}

bool ResultTable::setCell(Generation generation, int row, int column, std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !inRange(row, column))
        return false;
    writeCell(static_cast<std::size_t>(row), column, text);
    return true;
}

bool ResultTable::holdsDirectLink(std::string_view link) const
{
    if (link.empty())
        return false;
    std::lock_guard lock(mutex_);
    return directLinks_.find(link) != directLinks_.end();
}

std::optional<int> ResultTable::appendRow(const ResultRow& cells, Generation generation)
{
    // The copy is made before locking, so copying twenty texts does not hold up other threads.
    ResultRow copy = cells;
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    // The appended row's time is not compared with its neighbours, so it may add a disorder and
    // switch placeOf to walking.
    insertAt(rows_.size(), std::move(copy));
    return static_cast<int>(rows_.size()) - 1;
}

std::optional<int> ResultTable::insertByTime(ResultRow cells, std::int64_t time, Generation generation)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    const std::size_t index = placeOf(time);
    // With three rows present, a deal placed at index 0 is numbered 4, so the number shows how
    // many rows existed rather than the row's position.
    cells[ResultColumn::RowNumber] = std::to_string(rows_.size() + 1);
    insertAt(index, std::move(cells));
    return static_cast<int>(index);
}

} // namespace tessaro::search
