#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QWidget;

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::client {
class ServiceClient;
} // namespace tessaro::client

namespace tessaro::desktop::rules {

/// The rule editor beside the monitor list, and the list's own events: the
/// add button, the hint while the words box has the focus, a double click
/// that loads a rule into the editor, the Delete key, and the WxPusher QR
/// picture. It finds its controls in the window by their designed names and
/// runs the monitor commands on the window's control state. The commands of
/// the list's popup menu are public, for the menu's table. UI thread only.
class RuleEditor final : public QObject {
    Q_OBJECT

public:
    /// Everything passed must outlive the editor.
    RuleEditor(QWidget& window, controls::ControlState& controls, controls::UiDispatcher& ui,
               const settings::Settings& settings, client::ServiceClient& service);
    ~RuleEditor() override;

    /// Opens `menu`, which must outlive the editor, where the monitor list
    /// is right-clicked.
    void setListMenu(QMenu& menu);

    /// Runs after each command that may have changed the monitor list (add,
    /// delete, paste), so the window can save it at once.
    void onListChanged(std::function<void()> changed) { listChanged_ = std::move(changed); }

    // The commands of the monitor list's popup menu.
    void uploadList();
    void copyEntry();
    void copyAllEntries();
    void pasteEntries();
    void deleteEntry();
    void tryEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    controls::ControlState& controls_;
    controls::UiDispatcher& ui_;
    const settings::Settings& settings_;
    client::ServiceClient& service_;
    QLineEdit* wordsBox_ = nullptr;
    QTreeWidget* list_ = nullptr;
    std::function<void()> listChanged_;

    void tellListChanged() const;
    // The add button: adds or updates the editor's rule, then shows it.
    void addEntry();
    // Selects row `index` of the monitor list and scrolls it into view.
    void showRow(int index);
};

} // namespace tessaro::desktop::rules
