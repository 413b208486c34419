/*
 * Wires the main window's monitor-list controls to the monitor commands, which work on the shared
 * control state rather than on the widgets. The constructor looks each control up by its designed
 * name; a missing one just leaves its behaviour off, and the list-dependent methods return early.
 * Commands that can change the rows end by calling the onListChanged callback, and addEntry also
 * compares the rows before and after to select and scroll to the row it touched.
 */
#include "desktop/rules/RuleEditor.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "controls/UiDispatcher.h"
#include "monitor/MonitorList.h"
#include "monitor/MonitorSharing.h"
#include "monitor/MonitorUpload.h"
#include "monitor/RuleTryOut.h"
#include "desktop/rules/WxPusherQrPicture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>
#include <string_view>
#include <vector>

namespace tessaro::desktop::rules {

namespace {

QString designedName(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

RuleEditor::RuleEditor(QWidget& window, controls::ControlState& controls, controls::UiDispatcher& ui,
                       const settings::Settings& settings, client::ServiceClient& service)
    : controls_(controls), ui_(ui), settings_(settings), service_(service)
{
    if (auto* button = window.findChild<QPushButton*>(designedName(controls::AddMonitorButton)))
        connect(button, &QPushButton::clicked, this, [this] { addEntry(); });

    wordsBox_ = window.findChild<QLineEdit*>(designedName(controls::MonitorWordsBox));
    if (wordsBox_)
        wordsBox_->installEventFilter(this);

    list_ = window.findChild<QTreeWidget*>(designedName(controls::MonitorReportList));
    if (list_) {
        // The double-clicked item is not passed on; loadEntryIntoEditor works from the control
        // state alone.
        connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { monitor::loadEntryIntoEditor(controls_); });
        list_->installEventFilter(this);
    }

    if (auto* picture = window.findChild<QLabel*>(designedName(controls::WxPusherQrPicture)))
        showWxPusherQrPicture(*picture, settings_.wxPusherQrPicture());
}

RuleEditor::~RuleEditor() = default;

void RuleEditor::setListMenu(QMenu& menu)
{
    if (!list_)
        return;
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's position is in viewport coordinates, hence the mapping through the viewport;
    // the menu is captured by reference, so it must outlive the editor.
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this, &menu](const QPoint& at) { menu.popup(list_->viewport()->mapToGlobal(at)); });
}

void RuleEditor::addEntry()
{
    const std::vector<controls::ReportRow> before = controls_.rows(controls::MonitorReportList);
    monitor::addMonitorEntry(controls_, ui_, settings_);
    const std::vector<controls::ReportRow> after = controls_.rows(controls::MonitorReportList);
    // The callback runs even when the add left the rows unchanged.
    tellListChanged();

    // The rule added (the last row) or updated in place may lie below the
    // list's view: the user sees where it went.
    std::optional<std::size_t> changed;
    // With 3 rows before and 4 after, row 3 is shown; with 3 and 3 and only row 1 different, row 1
    // is shown; with no difference nothing scrolls.
    if (after.size() > before.size()) {
        changed = after.size() - 1;
    } else {
        for (std::size_t i = 0; i < after.size() && !changed; ++i) {
            if (i >= before.size() || after[i] != before[i])
                changed = i;
        }
    }
    if (changed)
        showRow(static_cast<int>(*changed));
}

void RuleEditor::showRow(int index)
{
    if (!list_)
        return;
    // An index past the list's items gives a null item, and nothing happens.
    QTreeWidgetItem* item = list_->topLevelItem(index);
    if (!item)
        return;
    // Clearing first leaves only the changed row selected.
    list_->clearSelection();
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
}

void RuleEditor::uploadList()
{
    monitor::uploadMonitorList(controls_, ui_, service_);
}

void RuleEditor::copyEntry()
{
    monitor::copyMonitorEntry(controls_, ui_);
}

void RuleEditor::copyAllEntries()
{
    monitor::copyAllMonitorEntries(controls_, ui_);
}

void RuleEditor::pasteEntries()
{
    monitor::pasteMonitorEntries(controls_, ui_);
    tellListChanged();
}

void RuleEditor::tryEntry()
{
    monitor::tryMonitorEntry(controls_, ui_, service_);
}

void RuleEditor::deleteEntry()
{
    monitor::deleteMonitorEntry(controls_);
    tellListChanged();
}

void RuleEditor::tellListChanged() const
{
    if (listChanged_)
        listChanged_();
}

bool RuleEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering the words box shows the hint but lets the event through, so the box still
    // takes the focus.
    if (watched == wordsBox_ && event->type() == QEvent::FocusIn) {
        monitor::showMonitorWordsHint(controls_);
    } else if (watched == list_ && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The Delete key removes the entry as the menu's deleteEntry does, and the event is
        // consumed so the tree does not handle the key as well.
        monitor::deleteMonitorEntry(controls_);
        tellListChanged();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaro::desktop::rules

#include "moc_RuleEditor.cpp"
