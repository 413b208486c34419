#include "search/ResultTable.h"

namespace tessaro::search {

namespace {

bool inRange(const ResultTable::Rows& rows, int row, int column)
{
    return row >= 0 && static_cast<std::size_t>(row) < rows.size() && column >= 0
        && column < ResultColumn::Count;
}

} // namespace

ResultTable::Generation ResultTable::clear()
{
    Rows old;
    std::lock_guard lock(mutex_);
    // Freed after the lock is released, so readers do not wait on it.
    old.swap(rows_);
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
    if (!inRange(rows_, row, column))
        return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::optional<ResultRow> ResultTable::row(int row) const
{
    std::lock_guard lock(mutex_);
    if (!inRange(rows_, row, 0))
        return std::nullopt;
    return rows_[static_cast<std::size_t>(row)];
}

bool ResultTable::setCell(int row, int column, std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (!inRange(rows_, row, column))
        return false;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    return true;
}

bool ResultTable::setCell(Generation generation, int row, int column, std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !inRange(rows_, row, column))
        return false;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    return true;
}

std::optional<int> ResultTable::appendRow(const ResultRow& cells, Generation generation)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    rows_.push_back(cells);
    return static_cast<int>(rows_.size()) - 1;
}

std::optional<int> ResultTable::editRows(Generation generation, const std::function<int(Rows&)>& edit)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    return edit(rows_);
}

} // namespace tessaro::search
