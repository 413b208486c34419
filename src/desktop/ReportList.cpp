/*
 * Turns a QTreeWidget into a flat, single-selection list of text rows, each converted to and from
 * controls::ReportRow. A delegate applies the list's fixed row height to every row. fill writes
 * one row's cells and state image; appendReportRow and replaceReportRow share it, and reportRows
 * reads rows back the same way. With check boxes the state image lives in column 0's check state;
 * otherwise it is kept as a number under a private data role.
 */
#include "desktop/ReportList.h"

#include "desktop/QtText.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace tessaro::desktop {

namespace {

// Gives every row the list's fixed height.
class FixedRowHeightDelegate final : public QStyledItemDelegate {
public:
    // The list parents the delegate, so the reference stays valid as long as the delegate exists.
    FixedRowHeightDelegate(const ReportList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A height of 0, the starting value, keeps the style's own row height.
        if (list_.rowHeight() > 0)
            size.setHeight(list_.rowHeight());
        return size;
    }

private:
    const ReportList& list_;
};

// Rows without check boxes keep their state image here.
constexpr int StateImageRole = Qt::UserRole + 1;

} // namespace

ReportList::ReportList(const std::vector<ReportColumn>& columns, bool checkBoxes, QWidget* parent)
    : QTreeWidget(parent), checkBoxes_(checkBoxes)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new FixedRowHeightDelegate(*this, this));
    // Columns keep their designed widths; the last one does not stretch to fill the view.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);

    setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ReportColumn& column : columns)
        headers << fromUtf8(column.header);
    setHeaderLabels(headers);
    // A width of 0 leaves Qt's default width for that column.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[static_cast<std::size_t>(i)].width > 0)
            setColumnWidth(i, columns[static_cast<std::size_t>(i)].width);
}

void ReportList::setRowHeight(int pixels)
{
    rowHeight_ = pixels;
    // Uniform row heights are measured once; make the view measure again.
    scheduleDelayedItemsLayout();
    doItemsLayout();
}

std::vector<controls::ReportRow> ReportList::reportRows() const
{
    std::vector<controls::ReportRow> rows;
    rows.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        controls::ReportRow row;
        // A ticked box reads as 1 and any other check state as 0; without check boxes the stored
        // number comes back as it was written.
        row.stateImage =
            checkBoxes_ ? (item->checkState(0) == Qt::Checked ? 1 : 0) : item->data(0, StateImageRole).toInt();
        for (int column = 0; column < columnCount(); ++column)
            row.cells.push_back(toProgramText(item->text(column)));
        rows.push_back(std::move(row));
    }
    return rows;
}

void ReportList::fill(QTreeWidgetItem& item, const controls::ReportRow& row)
{
    // A row with more cells than columns widens the list, so no cell is lost: 4 cells in a
    // 3-column list add a fourth column.
    if (static_cast<int>(row.cells.size()) > columnCount())
        setColumnCount(static_cast<int>(row.cells.size()));
    for (int column = 0; column < columnCount(); ++column) {
        const auto at = static_cast<std::size_t>(column);
        // Columns past the row's last cell are cleared, so old text does not survive a
        // replacement.
        item.setText(column, at < row.cells.size() ? fromProgramText(row.cells[at]) : QString());
    }
    if (checkBoxes_) {
        item.setFlags(item.flags() | Qt::ItemIsUserCheckable);
        // Any nonzero state image ticks the box, so a 2 written here reads back as 1.
        item.setCheckState(0, row.stateImage != 0 ? Qt::Checked : Qt::Unchecked);
    } else {
        item.setData(0, StateImageRole, row.stateImage);
    }
}

void ReportList::appendReportRow(const controls::ReportRow& row)
{
    auto* item = new QTreeWidgetItem;
    fill(*item, row);
    addTopLevelItem(item);
}

void ReportList::replaceReportRow(int index, const controls::ReportRow& row)
{
    // topLevelItem gives null for an index outside the list, so nothing is filled.
    if (QTreeWidgetItem* item = topLevelItem(index))
        fill(*item, row);
}

void ReportList::removeReportRow(int index)
{
    if (index >= 0 && index < topLevelItemCount())
        delete takeTopLevelItem(index);
}

int ReportList::selectedRow() const
{
    int first = -1;
    // The smallest index wins, whatever order selectedItems returns: rows 5 and 2 selected give 2.
    for (QTreeWidgetItem* item : selectedItems()) {
        const int index = indexOfTopLevelItem(item);
        if (index >= 0 && (first < 0 || index < first))
            first = index;
    }
    return first;
}

void ReportList::selectRow(int index)
{
    QTreeWidgetItem* item = topLevelItem(index);
    if (!item) {
        clearSelection();
        return;
    }
    // Making the item current may change the selection, so it is cleared and only this row is
    // selected again.
    setCurrentItem(item);
    clearSelection();
    item->setSelected(true);
}

} // namespace tessaro::desktop

#include "moc_ReportList.cpp"
