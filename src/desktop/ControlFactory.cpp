/*
 * Turns one DesignedControl entry into a Qt object owned by the main window or by a named child of
 * it. createControl resolves the host, makes timers itself and hands every other kind to
 * createWidget, then applies name, geometry, visibility and enabled state. Report lists get column
 * tables built once from the monitor and search modules.
 */
#include "desktop/ControlFactory.h"

#include "controls/MainWindowControls.h"
#include "desktop/BusyOverlay.h"
#include "desktop/QtText.h"
#include "desktop/ReportList.h"
#include "desktop/StatusBar.h"
#include "monitor/MonitorEntry.h"
#include "search/ResultColumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <vector>

namespace tessaro::desktop {

namespace {

// The monitor list: one rule per row, ticked while the rule is active.
const std::vector<ReportColumn>& monitorListColumns()
{
    // Copies each monitor column's header and width once; later calls return the same vector.
    static const std::vector<ReportColumn> columns = [] {
        std::vector<ReportColumn> all;
        for (const monitor::MonitorColumnHeader& column : monitor::monitorListColumns())
            all.push_back({column.header, column.width});
        return all;
    }();
    return columns;
}

const std::vector<ReportColumn>& resultTableColumns()
{
    // Result columns get width 0, since this table is one of the auxiliary controls beyond the
    // visible width.
    static const std::vector<ReportColumn> columns = [] {
        std::vector<ReportColumn> all;
        for (std::string_view header : search::resultColumnHeaders)
            all.push_back({header, 0});
        return all;
    }();
    return columns;
}

// Picks the Qt class for a kind, passing the designed text where the class takes one. Picture
// boxes are told apart by name: the loading picture becomes the animated overlay, the card area a
// plain container, any other a label.
QWidget* createWidget(const controls::DesignedControl& designed, QWidget& parent)
{
    const QString text = fromProgramText(designed.text);
    switch (designed.kind) {
    case controls::ControlKind::Label:
        return new QLabel(text, &parent);
    case controls::ControlKind::EditBox:
        return new QLineEdit(text, &parent);
    case controls::ControlKind::Button:
        return new QPushButton(text, &parent);
    case controls::ControlKind::CheckBox:
        return new QCheckBox(text, &parent);
    case controls::ControlKind::RadioButton:
        return new QRadioButton(text, &parent);
    case controls::ControlKind::ComboBox:
        return new QComboBox(&parent);
    case controls::ControlKind::ListBox:
        return new QListWidget(&parent);
    case controls::ControlKind::PictureBox:
        if (designed.name == controls::LoadingPicture)
            return new BusyOverlay(&parent);
        if (designed.name == controls::CardArea)
            return new QWidget(&parent);
        return new QLabel(&parent);
    case controls::ControlKind::ScrollBar:
        return new QScrollBar(Qt::Vertical, &parent);
    case controls::ControlKind::ReportList:
        if (designed.name == controls::MonitorReportList)
            return new ReportList(monitorListColumns(), true, &parent);
        return new ReportList(resultTableColumns(), false, &parent);
    case controls::ControlKind::StatusBar:
        return new StatusBar(&parent);
    case controls::ControlKind::WebBrowser:
        // The web view inside is made at its first use, never at start-up.
        return new QWidget(&parent);
    case controls::ControlKind::Timer:
        // Never reached through createControl, which makes timers before calling here.
        return nullptr;
    }
    return nullptr;
}

} // namespace

QObject* createControl(const controls::DesignedControl& designed, QWidget& window)
{
    // With an empty parent name the window itself is the host. findChild searches the window's
    // descendants by object name, so the named parent must already exist.
    QWidget* host = &window;
    if (!designed.parent.empty())
        host = window.findChild<QWidget*>(fromUtf8(designed.parent));
    // An unknown parent name creates nothing and returns null.
    if (!host)
        return nullptr;

    // A timer is a plain QObject: it gets a name and an owner but no geometry or visibility.
    if (designed.kind == controls::ControlKind::Timer) {
        auto* timer = new QTimer(host);
        timer->setObjectName(fromUtf8(designed.name));
        return timer;
    }
    QWidget* widget = createWidget(designed, *host);
    if (!widget)
        return nullptr;
    widget->setObjectName(fromUtf8(designed.name));
    // Geometry is relative to the host, so children of the card area are placed in its own
    // coordinates.
    widget->setGeometry(designed.left, designed.top, designed.width, designed.height);
    if (!designed.visible)
        widget->hide();
    if (!designed.enabled)
        widget->setEnabled(false);
    return widget;
}

} // namespace tessaro::desktop
