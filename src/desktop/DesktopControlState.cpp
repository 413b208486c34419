/*
 * Maps the window's designed controls to live Qt objects and carries every read or write of them
 * through run(), which finds the object by name and hands it to a callback on the UI thread. Each
 * accessor casts the object to the kind it serves and does nothing for any other kind, so a read
 * then returns the default it started with. The name map and name list are filled once in the
 * constructor. After close(), a worker's access does nothing, so its reads also return those
 * defaults.
 */
#include "desktop/DesktopControlState.h"

#include "desktop/QtText.h"
#include "desktop/ReportList.h"
#include "desktop/StatusBar.h"
#include "desktop/cards/CardLabel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

namespace tessaro::desktop {

namespace {

// Reads the caption of whichever of the six kinds the object is. A list with no current item, and
// any other kind such as a timer, gives an empty string.
std::string textOf(QObject& object)
{
    if (auto* edit = qobject_cast<QLineEdit*>(&object))
        return toProgramText(edit->text());
    if (auto* label = qobject_cast<QLabel*>(&object))
        return toProgramText(desktop::cards::captionOf(*label));
    if (auto* button = qobject_cast<QAbstractButton*>(&object))
        return toProgramText(button->text());
    if (auto* bar = qobject_cast<StatusBar*>(&object))
        return toProgramText(bar->firstPaneText());
    if (auto* list = qobject_cast<QListWidget*>(&object))
        return list->currentItem() ? toProgramText(list->currentItem()->text()) : std::string();
    if (auto* combo = qobject_cast<QComboBox*>(&object))
        return toProgramText(combo->currentText());
    return {};
}

// Writes only to edits, labels, buttons and the status bar; a list, combo or other kind is left
// unchanged.
void setTextOf(QObject& object, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(&object))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&object))
        desktop::cards::setCaptionOf(*label, text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&object))
        button->setText(text);
    else if (auto* bar = qobject_cast<StatusBar*>(&object))
        bar->setFirstPaneText(text);
}

} // namespace

// Keeps the designed order in names_. The first entry found under a name wins, and later entries
// with that name are skipped. findChild searches all descendants, so a control inside a nested
// widget is found too.
DesktopControlState::DesktopControlState(QWidget& window, const std::vector<controls::DesignedControl>& controls)
{
    for (const controls::DesignedControl& designed : controls) {
        if (objects_.count(designed.name))
            continue;
        QObject* object = window.findChild<QObject*>(fromUtf8(designed.name));
        // A designed name with no object is left out, so hasControl() is false for it and every
        // access to it is a no-op.
        if (!object)
            continue;
        names_.push_back(designed.name);
        objects_.emplace(designed.name, object);
    }
}

// Called before the window goes away, so that workers are not left waiting on a UI thread that
// will no longer serve them.
void DesktopControlState::close()
{
    gate_.close();
}

// The QPointer becomes null once Qt deletes the object, so a name still held can return null.
QObject* DesktopControlState::object(std::string_view name) const
{
    const auto found = objects_.find(name);
    return found == objects_.end() ? nullptr : found->second.data();
}

// The std::less<> comparator lets find() take a string_view without building a std::string. The
// lambda captures by reference, which relies on call() returning only after the access has run or
// been dropped.
void DesktopControlState::run(std::string_view name, const std::function<void(QObject&)>& access) const
{
    const auto found = objects_.find(name);
    if (found == objects_.end())
        return;
    const QPointer<QObject>& object = found->second;
    // The pointer is read on the UI thread, where the object is deleted.
    gate_.call([&object, &access] {
        if (object)
            access(*object);
    });
}

std::vector<std::string> DesktopControlState::controlNames() const
{
    return names_;
}

bool DesktopControlState::hasControl(std::string_view name) const
{
    return objects_.count(name) != 0;
}

std::string DesktopControlState::text(std::string_view name) const
{
    std::string result;
    // For a name not held or an object of another kind, the result stays empty.
    run(name, [&result](QObject& object) { result = textOf(object); });
    return result;
}

void DesktopControlState::setText(std::string_view name, std::string_view text)
{
    const QString value = fromProgramText(text);
    run(name, [&value](QObject& object) { setTextOf(object, value); });
}

bool DesktopControlState::isChecked(std::string_view name) const
{
    bool result = false;
    // A button that is not checkable reads as unchecked.
    run(name, [&result](QObject& object) {
        if (auto* button = qobject_cast<QAbstractButton*>(&object))
            result = button->isCheckable() && button->isChecked();
    });
    return result;
}

void DesktopControlState::setChecked(std::string_view name, bool checked)
{
    run(name, [checked](QObject& object) {
        if (auto* button = qobject_cast<QAbstractButton*>(&object); button && button->isCheckable())
            button->setChecked(checked);
    });
}

// Reads 0 for anything that is not a combo box, whereas an empty combo reports its own -1.
int DesktopControlState::selection(std::string_view name) const
{
    int result = 0;
    run(name, [&result](QObject& object) {
        if (auto* combo = qobject_cast<QComboBox*>(&object))
            result = combo->currentIndex();
    });
    return result;
}

void DesktopControlState::setSelection(std::string_view name, int index)
{
    run(name, [index](QObject& object) {
        if (auto* combo = qobject_cast<QComboBox*>(&object))
            combo->setCurrentIndex(index);
    });
}

// Only the ReportList kind yields rows; any other object yields none.
std::vector<controls::ReportRow> DesktopControlState::rows(std::string_view name) const
{
    std::vector<controls::ReportRow> result;
    run(name, [&result](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            result = list->reportRows();
    });
    return result;
}

void DesktopControlState::appendRow(std::string_view name, const controls::ReportRow& row)
{
    run(name, [&row](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            list->appendReportRow(row);
    });
}

void DesktopControlState::clearRows(std::string_view name)
{
    run(name, [](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            list->clear();
    });
}

void DesktopControlState::replaceRow(std::string_view name, int index, const controls::ReportRow& row)
{
    run(name, [index, &row](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            list->replaceReportRow(index, row);
    });
}

void DesktopControlState::removeRow(std::string_view name, int index)
{
    run(name, [index](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            list->removeReportRow(index);
    });
}

// Starts at -1, so a missing name or an object of another kind reads as no row selected.
int DesktopControlState::selectedRow(std::string_view name) const
{
    int result = -1;
    run(name, [&result](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            result = list->selectedRow();
    });
    return result;
}

void DesktopControlState::setSelectedRow(std::string_view name, int index)
{
    run(name, [index](QObject& object) {
        if (auto* list = qobject_cast<ReportList*>(&object))
            list->selectRow(index);
    });
}

bool DesktopControlState::isVisible(std::string_view name) const
{
    bool result = false;
    // The control's own flag: a control stays "shown" while its window waits
    // in the tray.
    run(name, [&result](QObject& object) {
        // isHidden() is true only when the widget itself was hidden. A child of a hidden window
        // therefore still reads as visible, unlike with isVisible().
        if (auto* widget = qobject_cast<QWidget*>(&object))
            result = !widget->isHidden();
    });
    return result;
}

void DesktopControlState::setVisible(std::string_view name, bool visible)
{
    run(name, [visible](QObject& object) {
        if (auto* widget = qobject_cast<QWidget*>(&object))
            widget->setVisible(visible);
    });
}

// Starts false, so a name not held reads as disabled.
bool DesktopControlState::isEnabled(std::string_view name) const
{
    bool result = false;
    run(name, [&result](QObject& object) {
        // A non-widget object, such as a timer, reads as enabled. WA_ForceDisabled is set only by
        // the widget's own setEnabled(false). For example, a button inside a disabled panel, never
        // disabled itself, reads true here although Qt's isEnabled() would report false.
        auto* widget = qobject_cast<QWidget*>(&object);
        // The control's own flag, whatever its parent's state.
        result = !widget || !widget->testAttribute(Qt::WA_ForceDisabled);
    });
    return result;
}

void DesktopControlState::setEnabled(std::string_view name, bool enabled)
{
    run(name, [enabled](QObject& object) {
        if (auto* widget = qobject_cast<QWidget*>(&object))
            widget->setEnabled(enabled);
    });
}

int DesktopControlState::left(std::string_view name) const
{
    int result = 0;
    run(name, [&result](QObject& object) {
        if (auto* widget = qobject_cast<QWidget*>(&object))
            result = widget->x();
    });
    return result;
}

void DesktopControlState::setLeft(std::string_view name, int x)
{
    run(name, [x](QObject& object) {
        // Moves horizontally only, keeping the current y.
        if (auto* widget = qobject_cast<QWidget*>(&object))
            widget->move(x, widget->y());
    });
}

} // namespace tessaro::desktop
