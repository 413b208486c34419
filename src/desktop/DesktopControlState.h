#pragma once

#include "controls/DesignedControl.h"
#include "controls/ControlState.h"
#include "desktop/UiThreadGate.h"

#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace tessaro::desktop {

/// The main window's controls as the core sees them: each designed name maps
/// to the window's widget (or timer) with that objectName. An access from the
/// UI thread runs at once; one from a worker runs on the UI thread while the
/// worker waits, and sees the state of that moment.
class DesktopControlState final : public controls::ControlState {
public:
    /// Looks up every control of `controls` among the window's descendants by
    /// objectName; a name without such an object is not held. Made on the UI
    /// thread.
    DesktopControlState(QWidget& window, const std::vector<controls::DesignedControl>& controls);

    /// From now on a worker's access does nothing and reads as empty; a
    /// worker waiting for an access is released. Called on the UI thread
    /// before the window goes away.
    void close();

    /// The object behind a name; null for a name this state does not hold.
    /// UI thread only.
    QObject* object(std::string_view name) const;

    std::vector<std::string> controlNames() const override;
    bool hasControl(std::string_view name) const override;

    std::string text(std::string_view name) const override;
    void setText(std::string_view name, std::string_view text) override;

    bool isChecked(std::string_view name) const override;
    void setChecked(std::string_view name, bool checked) override;

    int selection(std::string_view name) const override;
    void setSelection(std::string_view name, int index) override;

    std::vector<controls::ReportRow> rows(std::string_view name) const override;
    void appendRow(std::string_view name, const controls::ReportRow& row) override;
    void clearRows(std::string_view name) override;
    void replaceRow(std::string_view name, int index, const controls::ReportRow& row) override;
    void removeRow(std::string_view name, int index) override;
    int selectedRow(std::string_view name) const override;
    void setSelectedRow(std::string_view name, int index) override;

    bool isVisible(std::string_view name) const override;
    void setVisible(std::string_view name, bool visible) override;
    bool isEnabled(std::string_view name) const override;
    void setEnabled(std::string_view name, bool enabled) override;
    int left(std::string_view name) const override;
    void setLeft(std::string_view name, int x) override;

private:
    // Runs `access` on the UI thread with the named object, when this state
    // holds it and it still exists.
    void run(std::string_view name, const std::function<void(QObject&)>& access) const;

    // Fixed once made, so any thread may read them.
    std::vector<std::string> names_;
    std::map<std::string, QPointer<QObject>, std::less<>> objects_;

    mutable UiThreadGate gate_;
};

} // namespace tessaro::desktop
