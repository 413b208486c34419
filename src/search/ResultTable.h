#pragma once

#include "search/ResultColumn.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search {

/// The deals of the current search (and the rows the monitoring cycle adds),
/// one row of 20 text columns per deal, row k shown by card k + 1.
///
/// Every operation is atomic under the table's own mutex, so the UI thread may
/// clear and read it while a worker inserts. Each clear starts a new search
/// generation; an insertion names the generation its worker began in and is
/// refused once that is stale, so a worker stopped while a new search starts
/// cannot put an old deal into the new table.
class ResultTable {
public:
    using Generation = std::uint64_t;
    using Rows = std::vector<ResultRow>;

    ResultTable() = default;
    ResultTable(const ResultTable&) = delete;
    ResultTable& operator=(const ResultTable&) = delete;

    /// Removes every row and starts a new generation, which it returns.
    Generation clear();
    Generation currentGeneration() const;

    int rowCount() const;
    /// The text of one cell; empty when row or column is out of range.
    std::string cell(int row, int column) const;
    /// All cells of one row; none when the row is out of range.
    std::optional<ResultRow> row(int row) const;

    /// Writes one cell; false when row or column is out of range.
    bool setCell(int row, int column, std::string_view text);
    /// Writes one cell only while `generation` is current, so a late writer
    /// (a link resolved after a new search began) cannot touch a new row.
    bool setCell(Generation generation, int row, int column, std::string_view text);

    /// Appends `cells` as the last row when `generation` is current; returns
    /// its index, or none when the generation is stale.
    std::optional<int> appendRow(const ResultRow& cells, Generation generation);

    /// Runs `edit` on the rows under the table's mutex when `generation` is
    /// current, and returns what it returns (a row index); none when stale.
    /// For insertions that must read and change the rows in one step.
    /// `edit` must not call back into the table.
    std::optional<int> editRows(Generation generation, const std::function<int(Rows&)>& edit);

private:
    mutable std::mutex mutex_;
    Rows rows_;
    Generation generation_ = 0;
};

} // namespace tessaro::search
