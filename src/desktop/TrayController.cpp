/*
 * Keeps the tray icon and toggles the main window from it. The icon's activation reaches
 * handleActivation, a single left click passes leftClick's debounce, and the window's hidden state
 * then picks bringBack or hideToTray. Time comes only from the injected clock, so the debounce can
 * be driven without a real clock.
 */
#include "desktop/TrayController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tessaro::desktop {

TrayController::TrayController(QWidget& window, const QIcon& icon, Clock clock, bool trayAvailable)
    : window_(window), clock_(std::move(clock)), available_(trayAvailable)
{
    // Without a tray no icon is made. icon_ stays null, so showIcon and removeIcon do nothing,
    // iconShown is false and toolTip is empty.
    if (!available_)
        return;
    icon_ = new QSystemTrayIcon(icon, this);
    icon_->setToolTip(QString::fromLatin1(Tip));
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayController::handleActivation);
}

TrayController::~TrayController() = default;

void TrayController::showIcon()
{
    if (icon_)
        icon_->show();
}

void TrayController::removeIcon()
{
    if (icon_)
        icon_->hide();
}

bool TrayController::iconShown() const
{
    return icon_ && icon_->isVisible();
}

QString TrayController::toolTip() const
{
    return icon_ ? icon_->toolTip() : QString();
}

void TrayController::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    // Trigger is the single left click; double clicks and the context click
    // do nothing.
    if (reason == QSystemTrayIcon::Trigger)
        leftClick();
}

void TrayController::leftClick()
{
    if (!available_)
        return;
    const std::int64_t now = clock_();
    const std::int64_t previous = lastClick_;
    lastClick_ = now;
    // lastClick_ moves on every click, acted on or not, so a burst keeps being ignored. Clicks at
    // 5000, 5600 and 6300 ms: the first acts, and the others are 600 and 700 ms after their
    // predecessor. Since lastClick_ starts at 0, a click within 1000 ms of system start is ignored
    // too.
    if (now - previous < ClickInterval)
        return;
    if (window_.isHidden())
        bringBack();
    else
        hideToTray();
}

void TrayController::hideToTray()
{
    if (available_)
        window_.hide();
}

void TrayController::bringBack()
{
    window_.showNormal();
    // Falls back to the primary screen when the window has none. The frame geometry is centred, so
    // the title bar counts in the centring.
    if (QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window_.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_.move(frame.topLeft());
    }
    // Raising and activating puts the window in front without keeping it
    // above every other window afterwards.
    window_.raise();
    window_.activateWindow();
}

} // namespace tessaro::desktop

#include "moc_TrayController.cpp"
