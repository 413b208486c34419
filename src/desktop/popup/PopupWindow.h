#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace tessaro::desktop::popup {

/// The alert popup: a small frameless window built from the popup's
/// control table (notify/PopupControls.h), each control named by its
/// designed name. It fades in from transparent once shown and closes only
/// when asked; a window manager's close deletes it like any other.
class PopupWindow final : public QWidget {
    Q_OBJECT

public:
    explicit PopupWindow(QWidget* parent = nullptr);

    /// Sets the title line (透明标签标题) and the message (透明标签信息).
    void setTexts(const QString& title, const QString& message);

    /// Shows the window fully transparent at `topLeft` and starts the fade-in.
    void showFadingIn(const QPoint& topLeft);

    /// The opacity level of the fade-in; the window's opacity is this level
    /// out of 255, and any level past 255 counts as fully opaque.
    int fadeLevel() const { return fadeLevel_; }
    /// One step of the fade-in, as the timer 时钟透明 runs it every 50 ms.
    void fadeTick();
    bool fading() const;

Q_SIGNALS:
    /// A left press on the close icon 图片框2.
    void closeIconPressed();
    /// A left press or release on the message 透明标签信息.
    void messageClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFadeLevel();

    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* closeIcon_ = nullptr;
    QTimer* fadeTimer_ = nullptr;
    int fadeLevel_ = 0;
};

} // namespace tessaro::desktop::popup
