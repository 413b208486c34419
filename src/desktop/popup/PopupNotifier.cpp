#include "desktop/popup/PopupNotifier.h"

#include "platform/DataDirectory.h"
#include "notify/AlertSound.h"
#include "notify/PopupControls.h"
#include "desktop/popup/AlertSoundPlayer.h"
#include "desktop/popup/PopupWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace tessaro::desktop::popup {

QPoint popupPlace(const QRect& availableGeometry)
{
    return {availableGeometry.x() + availableGeometry.width() - notify::PopupWidth - notify::PopupRightGap,
            availableGeometry.y() + availableGeometry.height() - notify::PopupHeight};
}

PopupNotifier::PopupNotifier(Options options) : options_(std::move(options))
{
    if (!options_.availableGeometry) {
        options_.availableGeometry = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->availableGeometry() : QRect();
        };
    }
    if (options_.soundFile.empty())
        options_.soundFile = notify::alertSoundPath(platform::dataDirectory());
    if (!options_.playSound) {
        player_ = std::make_unique<AlertSoundPlayer>();
        options_.playSound = [this](const std::filesystem::path& file) { player_->playTwice(file); };
    }
}

PopupNotifier::~PopupNotifier()
{
    delete popup_.data();
}

void PopupNotifier::openAlertPopup(const std::string& title, const std::string& message)
{
    // One popup at a time: the new alert takes the place of the open one.
    if (!popupClosed_)
        closePopup();

    auto* popup = new PopupWindow;
    popup_ = popup;
    popupClosed_ = false;
    // However the window goes (the window manager closes it, or it is
    // replaced), the notifier is not left pointing at it; only the current
    // popup's end counts as "closed".
    connect(popup, &QObject::destroyed, this, [this, popup] {
        if (popup_ == nullptr || popup_ == popup)
            popupClosed_ = true;
    });
    connect(popup, &PopupWindow::closeIconPressed, this, &PopupNotifier::closePopup);
    connect(popup, &PopupWindow::messageClicked, this, &PopupNotifier::messageClicked);

    popup->setTexts(QString::fromStdString(title), QString::fromStdString(message));
    popup->showFadingIn(popupPlace(options_.availableGeometry()));
    playAlertSound();
}

void PopupNotifier::closePopup()
{
    popupClosed_ = true;
    if (PopupWindow* popup = popup_) {
        popup_ = nullptr;
        popup->disconnect(this);
        // Deleted once the event that led here (a press on the popup itself)
        // has been handled.
        popup->hide();
        popup->deleteLater();
    }
}

void PopupNotifier::messageClicked()
{
    if (options_.bringBackMainWindow)
        options_.bringBackMainWindow();
    closePopup();
}

void PopupNotifier::playAlertSound()
{
    // A folder that cannot take the file means no sound; the popup shows
    // all the same.
    if (notify::ensureAlertSound(options_.soundFile))
        options_.playSound(options_.soundFile);
}

} // namespace tessaro::desktop::popup

#include "moc_PopupNotifier.cpp"
