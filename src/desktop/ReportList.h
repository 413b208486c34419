#pragma once

#include "controls/ControlState.h"

#include <QTreeWidget>

#include <string_view>
#include <vector>

namespace tessaro::desktop {

/// One column of a report list as designed.
struct ReportColumn {
    std::string_view header;
    int width = 0;
};

/// A report list: rows of text cells under fixed columns, optionally with a
/// check box in front of each row whose tick is the row's state image
/// (1 ticked, 0 not).
class ReportList final : public QTreeWidget {
    Q_OBJECT

public:
    ReportList(const std::vector<ReportColumn>& columns, bool checkBoxes, QWidget* parent = nullptr);

    bool hasCheckBoxes() const { return checkBoxes_; }

    /// Every row lies this many pixels high.
    void setRowHeight(int pixels);
    int rowHeight() const { return rowHeight_; }

    /// Rows in the program's form: line breaks inside cells are CR LF.
    std::vector<controls::ReportRow> reportRows() const;
    void appendReportRow(const controls::ReportRow& row);
    /// Rewrites the cells and the state image of row `index`; cells the row
    /// does not give become empty. An index outside the list does nothing.
    void replaceReportRow(int index, const controls::ReportRow& row);
    /// Removes row `index`; an index outside the list does nothing.
    void removeReportRow(int index);

    /// The first selected row; -1 when none is.
    int selectedRow() const;
    /// Selects row `index` and makes it current; -1 or an index outside the
    /// list clears the selection.
    void selectRow(int index);

private:
    void fill(QTreeWidgetItem& item, const controls::ReportRow& row);

    bool checkBoxes_ = false;
    int rowHeight_ = 0;
};

} // namespace tessaro::desktop
