#pragma once

#include "desktop/popup/PopupWindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessaro::desktop::popup {

class AlertSoundPlayer;

/// Where the popup goes within the screen's free area (the screen less its
/// panels): at the bottom, 10 pixels from the right edge. Whichever edge a
/// panel sits on, the popup stays clear of it and on the screen.
QPoint popupPlace(const QRect& availableGeometry);

/// The desktop alert: at most one popup at a time, fading in at the bottom
/// right of the screen, and the alert sound played twice. The popup stays
/// until the user closes it with its close icon, or clicks its message,
/// which also brings the main window back. Used on the UI thread.
class PopupNotifier final : public QObject {
    Q_OBJECT

public:
    struct Options {
        /// Brings the main window back: shown, restored, centred on the
        /// screen and in front. Nothing when empty.
        std::function<void()> bringBackMainWindow;
        /// The free area of the screen; the primary screen's when empty.
        std::function<QRect()> availableGeometry;
        /// The alert sound; "提示音.mp3" in the data directory when empty.
        std::filesystem::path soundFile;
        /// Plays a sound file twice in the background; an AlertSoundPlayer
        /// when empty.
        std::function<void(const std::filesystem::path&)> playSound;
    };

    explicit PopupNotifier(Options options);
    ~PopupNotifier() override;

    /// The openAlertPopup job: closes a popup that is still open, opens a
    /// new one with `title` on its title line and `message` as its message,
    /// writes the built-in alert sound when its file is missing and plays
    /// the file twice without waiting for it.
    void openAlertPopup(const std::string& title, const std::string& message);

    /// True while no popup is open.
    bool popupClosed() const { return popupClosed_; }
    /// The open popup; null when none is open.
    PopupWindow* popup() const { return popup_; }

private:
    void closePopup();
    void messageClicked();
    void playAlertSound();

    Options options_;
    std::unique_ptr<AlertSoundPlayer> player_;
    // Guarded: the window manager may close and delete the popup at any time.
    QPointer<PopupWindow> popup_;
    bool popupClosed_ = true;
};

} // namespace tessaro::desktop::popup
