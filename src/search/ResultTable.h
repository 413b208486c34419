#pragma once

#include "search/ResultColumn.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
///
/// The update-time column of every row is kept beside it as a number, read
/// once when the cell is written, so placing a new deal by its time is a
/// binary search and never parses a cell.
class ResultTable {
public:
    using Generation = std::uint64_t;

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

    /// Whether a row's direct-link column holds `link`; never for an empty
    /// link. Looked up in a map kept beside the rows, not by a scan.
    bool holdsDirectLink(std::string_view link) const;

    /// Appends `cells` as the last row when `generation` is current; returns
    /// its index, or none when the generation is stale.
    std::optional<int> appendRow(const ResultRow& cells, Generation generation);

    /// Inserts `cells` before the first row whose update time (the column
    /// read with cellInteger) is earlier than `time`, or at the end when
    /// there is none: after every row of the same or a later time. Column 0
    /// becomes the row count after the insertion. Returns the new row's
    /// index, or none when `generation` is stale.
    std::optional<int> insertByTime(ResultRow cells, std::int64_t time, Generation generation);

private:
    using Row = std::unique_ptr<ResultRow>;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using LinkCounts = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;
    void countLink(const std::string& link, int sign);

    bool inRange(int row, int column) const;
    void writeCell(std::size_t row, int column, std::string_view text);
    std::size_t placeOf(std::int64_t time) const;
    void insertAt(std::size_t index, ResultRow&& cells);
    // Whether rows `upper` and upper + 1 both exist and stand out of order
    // (an earlier time above a later one).
    bool outOfOrder(std::size_t upper) const;
    void countPairsAround(std::size_t index, int sign);

    mutable std::mutex mutex_;
    // Behind pointers, so an insertion near the top moves pointers rather
    // than twenty texts per row below it.
    std::vector<Row> rows_;
    // The update-time column of each row as cellInteger reads it.
    std::vector<std::int64_t> times_;
    // Neighbouring rows out of order. Rows placed by time alone are never
    // out of order; an appended or rewritten row may be, and while any is,
    // a place is found by walking the times instead of halving them.
    std::size_t disorders_ = 0;
    // How many rows hold each non-empty direct link.
    LinkCounts directLinks_;
    Generation generation_ = 0;
};

/// A cell read as a signed 64-bit integer: an optional sign and the digits
/// that follow it, the rest ignored; 0 when it does not start with a number.
/// Saturates instead of overflowing.
std::int64_t cellInteger(std::string_view text);

} // namespace tessaro::search
