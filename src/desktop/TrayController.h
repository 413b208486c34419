#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>

class QWidget;

namespace tessaro::desktop {

/// The tray icon of the main window. A left click shows the hidden window
/// (restored, centred on its screen and brought to the front) or hides the
/// shown one; a left click less than 1000 ms after the previous one is
/// ignored. Other clicks do nothing. Without a system tray there is no icon
/// and nothing hides to it.
class TrayController final : public QObject {
    Q_OBJECT

public:
    /// Milliseconds since the system started.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t ClickInterval = 1000;
    static constexpr const char* Tip = "Pellandre";

    /// `window` must outlive the controller. `trayAvailable` says whether
    /// the desktop has a system tray.
    TrayController(QWidget& window, const QIcon& icon, Clock clock, bool trayAvailable);
    ~TrayController() override;

    bool trayAvailable() const { return available_; }

    /// Puts the icon into the tray.
    void showIcon();
    /// Takes the icon out of the tray.
    void removeIcon();
    bool iconShown() const;
    QString toolTip() const;

    /// The tray's activation, as the icon reports it.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

    /// The window goes to the tray, when there is one.
    void hideToTray();
    /// The window comes back from the tray: restored, centred and in front.
    void bringBack();

private:
    void leftClick();

    QWidget& window_;
    Clock clock_;
    bool available_ = false;
    QSystemTrayIcon* icon_ = nullptr;
    // The time of the last left click, acted on or not; 0 before the first.
    std::int64_t lastClick_ = 0;
};

} // namespace tessaro::desktop
