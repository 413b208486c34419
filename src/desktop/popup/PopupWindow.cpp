/*
 * Builds the alert popup window from the popup control table and runs its fade-in and its clicks.
 * The constructor turns each designed control into a QLabel at its designed geometry, except the
 * timer entry, which becomes the fade timer; labels are told apart by designed name and given
 * text, font or a drawn picture. showFadingIn places the window at opacity zero and starts the
 * timer, whose ticks raise fadeLevel_ until it passes FadeOpaque. An event filter on the message
 * and close-icon labels turns left mouse presses into the two signals.
 */
#include "desktop/popup/PopupWindow.h"

#include "notify/PopupControls.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace tessaro::desktop::popup {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A light paper tone with a thin frame along the window's edges; the
// picture is designed larger than the window, which cuts it.
QPixmap backgroundPicture(QSize size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    // The gradient and frame use the popup's size rather than `size`, so they line up with the
    // window's edges however large the designed picture is.
    QLinearGradient gradient(0, 0, 0, notify::PopupHeight);
    gradient.setColorAt(0, QColor(0xfd, 0xfb, 0xf6));
    gradient.setColorAt(1, QColor(0xf0, 0xe7, 0xd8));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QColor(0xc9, 0xb8, 0x9c));
    painter.drawRect(0, 0, notify::PopupWidth - 1, notify::PopupHeight - 1);
    painter.fillRect(1, 1, notify::PopupWidth - 2, 26, QColor(0xf6, 0xd9, 0xa8));
    return picture;
}

QPixmap iconPicture(QSize size)
{
    // Otherwise a filled disc, inset 3 pixels from each edge, is drawn on a transparent picture.
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull())
        return icon.pixmap(size);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x7b, 0x22));
    painter.drawEllipse(QRectF(picture.rect()).adjusted(3, 3, -3, -3));
    return picture;
}

QPixmap closePicture(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x6b, 0x5a, 0x44), 2, Qt::SolidLine, Qt::RoundCap));
    // The cross spans the picture less 7 pixels on each side: a 25×25 label gives an 11-pixel
    // cross.
    const QRectF cross = QRectF(picture.rect()).adjusted(7, 7, -7, -7);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    return picture;
}

QLabel* makeLabel(const controls::DesignedControl& designed, QWidget& window)
{
    auto* label = new QLabel(&window);
    label->setObjectName(fromUtf8(designed.name));
    label->setGeometry(designed.left, designed.top, designed.width, designed.height);
    label->setVisible(designed.visible);
    if (designed.kind == controls::ControlKind::PictureBox) {
        label->setScaledContents(false);
    } else {
        // Drawn over the background picture: no background of its own.
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setText(fromUtf8(designed.text));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return label;
}

} // namespace

PopupWindow::PopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PopupWindow"));
    // Closing deletes the window, which PopupNotifier sees through the destroyed signal.
    setAttribute(Qt::WA_DeleteOnClose);
    // It tells; it does not take the keyboard from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(notify::PopupWidth, notify::PopupHeight);

    for (const controls::DesignedControl& designed : notify::popupControls()) {
        // setTexts, showFadingIn and fading rely on the table holding this timer entry and the
        // title and message labels, as those pointers stay null otherwise.
        if (designed.kind == controls::ControlKind::Timer) {
            fadeTimer_ = new QTimer(this);
            fadeTimer_->setObjectName(fromUtf8(designed.name));
            fadeTimer_->setInterval(notify::FadeTickMilliseconds);
            connect(fadeTimer_, &QTimer::timeout, this, &PopupWindow::fadeTick);
            continue;
        }
        QLabel* label = makeLabel(designed, *this);
        const QSize size(designed.width, designed.height);
        if (designed.name == notify::PopupTitleLabel) {
            title_ = label;
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        } else if (designed.name == notify::PopupMessageLabel) {
            message_ = label;
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setCursor(Qt::PointingHandCursor);
            // The window filters the label's mouse events itself, so clicks reach eventFilter
            // rather than the label.
            label->installEventFilter(this);
        } else if (designed.name == notify::PopupCloseIcon) {
            closeIcon_ = label;
            label->setPixmap(closePicture(size));
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
        } else if (designed.name == notify::PopupIcon) {
            label->setPixmap(iconPicture(size));
        } else {
            label->setPixmap(backgroundPicture(size));
        }
    }
}

void PopupWindow::setTexts(const QString& title, const QString& message)
{
    title_->setText(title);
    message_->setText(message);
}

void PopupWindow::showFadingIn(const QPoint& topLeft)
{
    move(topLeft);
    // Setting the level to zero before show() means the first frame is already transparent.
    fadeLevel_ = 0;
    applyFadeLevel();
    show();
    fadeTimer_->start();
}

void PopupWindow::fadeTick()
{
    fadeLevel_ += notify::FadeStep;
    applyFadeLevel();
    // The timer stops only once the level has gone past FadeOpaque; with a step of 20 and
    // FadeOpaque of 255, ticks reach 240, then 260, which is shown as opaque and ends the fade.
    if (fadeLevel_ > notify::FadeOpaque)
        fadeTimer_->stop();
}

bool PopupWindow::fading() const
{
    return fadeTimer_->isActive();
}

void PopupWindow::applyFadeLevel()
{
    // A level past FadeOpaque, or below zero, is shown as fully opaque, so the last tick's
    // overshoot maps to opacity 1.0.
    const int level = fadeLevel_ < 0 || fadeLevel_ > notify::FadeOpaque ? notify::FadeOpaque : fadeLevel_;
    setWindowOpacity(level / double(notify::FadeOpaque));
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // The close icon reacts to the press alone; returning true keeps the event from the label.
        if (left && watched == closeIcon_ && type == QEvent::MouseButtonPress) {
            Q_EMIT closeIconPressed();
            return true;
        }
        // The message reacts to both left press and release, so one click can emit messageClicked
        // twice; PopupNotifier disconnects from the popup when it closes it after the first.
        if (left && watched == message_) {
            Q_EMIT messageClicked();
            return true;
        }
    }
    // All other events, including right and middle buttons, go on as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaro::desktop::popup

#include "moc_PopupWindow.cpp"
